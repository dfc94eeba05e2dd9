// Tests of VelmCapture.so as applications use it: the module registered with velmregsvr's entry
// point in a fresh VELMORA_HOME, filters made through COM from the registry, a machine of
// stepped boards booted with the real driver, and the debugger output captured (the shared
// MachineTest).
#pragma once

#include "velm/com/ptr.h"
#include "velm/dshow/testing/graph_host.h"
#include "velm/dshow/testing/recording_sink.h"
#include "velm/testsupport/machine_test.h"

#include <ORVSDI.h>
#include <VelmCapture.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using velm::com::ComPtr;
using velm::dshow::testing::GraphHost;
using velm::dshow::testing::RecordingSink;

class CaptureTest : public velm::testsupport::MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Boots stepped boards (one 1080i50 board of colour bars by default; one_window: no audio
    // port).
    void boot(const std::vector<BoardSpec>& boards = {BoardSpec{}}) { MachineTest::boot(boards); }
    // Frames (audio blocks) one at a time, each handled by the driver before the next.
    void step(unsigned frames, size_t board = 0);
    void step_audio(unsigned blocks, size_t board = 0);

    // A filter of the module made through COM; hr gets the creation result.
    ComPtr<IBaseFilter> create(REFCLSID clsid, HRESULT* hr = nullptr);
    template <class I> static ComPtr<I> query(IUnknown* object, REFIID iid) {
        ComPtr<I> out;
        object->QueryInterface(iid, out.put_void());
        return out;
    }
    static ComPtr<IPin> output_pin(IBaseFilter* filter);
    // A recording sink with one reference held by the returned pointer.
    static ComPtr<IBaseFilter> new_sink(RecordingSink** sink);
    // The filter and a sink in the host's graph, the filter's pin set to capability `caps`
    // (-1: unchanged) and connected.
    void connect(GraphHost& host, IBaseFilter* filter, IBaseFilter* sink, int caps = -1);
    // The same with a new recording sink, which lives until the test ends.
    RecordingSink* connect_sink(GraphHost& host, IBaseFilter* filter, int caps = -1);

    // Debugger output lines so far.
    std::vector<std::u16string> traces();
    size_t count_traces(std::u16string_view line);

    // The first board's converter as the card holds it, read through libORVSDI.so.
    static ORVSDI_CSC card_converter();
    // The first board's snap time-out (the driver keeps one per board), set through libORVSDI.so.
    static void set_snap_timeout(DWORD milliseconds);

    // The per-user format value, or nothing.
    static std::optional<DWORD> format_value(const char16_t* name);
    static void set_format_value(const char16_t* name, DWORD value);

    std::vector<ComPtr<IBaseFilter>> sinks_;
};
