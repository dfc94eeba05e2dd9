/*
 * Wraps a filter graph for tests: find_pin picks the pins that connect joins, and the state and
 * event calls go to interfaces of the same graph object. Reading an event consumes it, so
 * wait_event and events() draw on one queue.
 */
#include "velm/dshow/testing/graph_host.h"

#include "velm/dshow/test_api.h"

#include <objbase.h>

namespace velm::dshow::testing {

ComPtr<IPin> find_pin(IBaseFilter* filter, PIN_DIRECTION dir, bool unconnected) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.put())))
        return {};
    IPin* next = nullptr;
    while (pins->Next(1, &next, nullptr) == S_OK) {
        ComPtr<IPin> pin(next);
        PIN_DIRECTION d;
        ComPtr<IPin> peer;
        // ConnectedTo succeeds when the pin has a peer; with unconnected false it is not called
        // and the direction alone decides.
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == dir &&
            !(unconnected && SUCCEEDED(pin->ConnectedTo(peer.put()))))
            return pin;
    }
    return {};
}

GraphHost::GraphHost() {
    // Also links the media layer, whose loading enters the graph's class.
    velm::dshow::test::set_reverse_unrelated_filters(false);
    CoInitialize(nullptr);
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     graph_.put_void());
    graph_.query(IID_IMediaControl, &control_);
    graph_.query(IID_IMediaEventEx, &events_);
}

GraphHost::~GraphHost() {
    if (control_)
        control_->Stop();
    // Every filter, also those a builder added: removing disconnects, and connected pins hold
    // each other's filters.
    for (bool removed = true; graph_ && removed;) {
        // A new enumerator for each pass, because removing a filter changes the graph and puts an
        // existing enumerator out of sync.
        ComPtr<IEnumFilters> filters;
        IBaseFilter* next = nullptr;
        removed = SUCCEEDED(graph_->EnumFilters(filters.put())) &&
                  filters->Next(1, &next, nullptr) == S_OK;
        if (removed) {
            graph_->RemoveFilter(next);
            next->Release();
        }
    }
    // The members' own destructors would run after CoUninitialize, so the interfaces are released
    // here.
    events_.reset();
    control_.reset();
    graph_.reset();
    CoUninitialize();
}

HRESULT GraphHost::add(IBaseFilter* filter, LPCWSTR name) {
    return graph_->AddFilter(filter, name);
}

HRESULT GraphHost::connect(IBaseFilter* from, IBaseFilter* to) {
    ComPtr<IPin> out = find_pin(from, PINDIR_OUTPUT), in = find_pin(to, PINDIR_INPUT);
    if (!out || !in)
        return VFW_E_NOT_FOUND;
    HRESULT hr = graph_->ConnectDirect(out.get(), in.get(), nullptr);
    return SUCCEEDED(hr) ? hr : graph_->Connect(out.get(), in.get());
}

std::optional<GraphHost::Event> GraphHost::wait_event(long code) {
    Event e{};
    // The 30 seconds apply to each GetEvent, so other events arriving in between extend the total
    // wait; they are dropped.
    while (events_->GetEvent(&e.code, &e.p1, &e.p2, 30'000) == S_OK) {
        // Frees what the parameters may refer to, so callers can use p1 and p2 as plain numbers
        // only.
        events_->FreeEventParams(e.code, e.p1, e.p2);
        if (e.code == code)
            return e;
    }
    return std::nullopt;
}

std::vector<GraphHost::Event> GraphHost::events() {
    std::vector<Event> out;
    Event e{};
    while (events_->GetEvent(&e.code, &e.p1, &e.p2, 0) == S_OK) {
        events_->FreeEventParams(e.code, e.p1, e.p2);
        out.push_back(e);
    }
    return out;
}

} // namespace velm::dshow::testing
