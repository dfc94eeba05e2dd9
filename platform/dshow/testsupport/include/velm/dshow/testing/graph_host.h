// A filter graph for tests: adds and connects filters, changes state and reads the graph's
// events; it stops the graph and removes every filter when it goes.
#pragma once

#include "velm/com/ptr.h"

#include <control.h>
#include <dshow.h>

#include <optional>
#include <vector>

namespace velm::dshow::testing {

using velm::com::ComPtr;

// The filter's first pin of that direction, unconnected ones only when asked.
ComPtr<IPin> find_pin(IBaseFilter* filter, PIN_DIRECTION dir, bool unconnected = true);

class GraphHost {
public:
    GraphHost();
    ~GraphHost();
    GraphHost(const GraphHost&) = delete;
    GraphHost& operator=(const GraphHost&) = delete;

    HRESULT add(IBaseFilter* filter, LPCWSTR name);
    // The first free output of `from` to the first free input of `to`: directly, then through
    // the graph's intelligent connect.
    HRESULT connect(IBaseFilter* from, IBaseFilter* to);
    HRESULT run() { return control_->Run(); }
    HRESULT pause() { return control_->Pause(); }
    HRESULT stop() { return control_->Stop(); }

    struct Event {
        long code;
        LONG_PTR p1, p2;
    };
    // Events in the order the graph queued them, up to and including the first of `code`
    // (bounded wait); nullopt when none came.
    std::optional<Event> wait_event(long code);
    // Every event queued now.
    std::vector<Event> events();

    IGraphBuilder* graph() const { return graph_.get(); }

private:
    ComPtr<IGraphBuilder> graph_;
    ComPtr<IMediaControl> control_;
    ComPtr<IMediaEventEx> events_;
};

} // namespace velm::dshow::testing
