/*
 * Prepares COM, the registered capture module and the simulated machine for each test, and
 * supplies the helpers that tests drive them with. SetUp enters COM and registers the module,
 * after which create can make filters by class id; TearDown undoes this with the sinks released
 * first and COM left last. A test boots its boards, connects a filter's output pin to a recording
 * sink and steps frames or audio blocks through the driver. Results are read back from the
 * captured debugger text, from the per-user registry key, or from the first board through the
 * ORVSDI library.
 */
#include "capture_fixture.h"

#include "velm/com/runtime.h"
#include "velm/kernel/test_api.h"

#include <objbase.h>
#include <windows.h>

// The DirectShow base classes refer to these two symbols in whatever binary links them. The tests
// offer no classes, so the count is 0 and the single null entry only keeps the array from being
// empty.
CFactoryTemplate g_Templates[] = {{nullptr, nullptr, nullptr, nullptr, nullptr}};
int g_cTemplates = 0;

namespace {

const char16_t kFormatKey[] = u"Software\\Bramel\\Velmora\\DirectShow";

// Gives E_FAIL when the module does not load and E_NOINTERFACE when it lacks the entry point, so
// the two can be told apart in a failed SetUp.
HRESULT call_entry(const char* name) {
    const std::string path = VELMCAPTURE_MODULE;
    HMODULE module = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    if (!module)
        return E_FAIL;
    auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, name));
    HRESULT hr = entry ? entry() : E_NOINTERFACE;
    FreeLibrary(module);
    return hr;
}

} // namespace

void CaptureTest::SetUp() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_EQ(call_entry("DllRegisterServer"), S_OK);
}

void CaptureTest::TearDown() {
    // The order matters: sinks hold references into the filters' world and go first, then the idle
    // module can be unloaded, and COM is left only when no interface pointer of the fixture
    // remains.
    sinks_.clear();
    CoFreeUnusedLibraries();
    machine_.shutdown();
    CoUninitialize();
}

void CaptureTest::step(unsigned frames, size_t b) {
    ASSERT_TRUE(machine_.step(frames, b));
}

void CaptureTest::step_audio(unsigned blocks, size_t b) {
    for (unsigned i = 0; i < blocks; ++i) {
        ASSERT_TRUE(board(b).step_audio_blocks(1));
        ASSERT_TRUE(velm::kernel::test::wait_idle(b));
    }
}

ComPtr<IBaseFilter> CaptureTest::create(REFCLSID clsid, HRESULT* phr) {
    ComPtr<IBaseFilter> filter;
    HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.put_void());
    if (phr)
        *phr = hr;
    return filter;
}

ComPtr<IPin> CaptureTest::output_pin(IBaseFilter* filter) {
    return velm::dshow::testing::find_pin(filter, PINDIR_OUTPUT, false);
}

ComPtr<IBaseFilter> CaptureTest::new_sink(RecordingSink** sink) {
    HRESULT hr = S_OK;
    *sink = new RecordingSink(&hr);
    // The raw pointer handed out through sink is borrowed: it is valid only as long as the
    // returned reference or another one is held.
    return ComPtr<IBaseFilter>::share(*sink);
}

void CaptureTest::connect(GraphHost& host, IBaseFilter* filter, IBaseFilter* sink, int caps) {
    ASSERT_EQ(host.add(filter, u"capture"), S_OK);
    ASSERT_EQ(host.add(sink, u"sink"), S_OK);
    if (caps >= 0) {
        // The format has to be set before the pins are connected, since the connection is made
        // with the type the pin offers at that time.
        auto config = query<IAMStreamConfig>(output_pin(filter).get(), IID_IAMStreamConfig);
        ASSERT_TRUE(config);
        AM_MEDIA_TYPE* mt = nullptr;
        // 128 bytes is the size GetNumberOfCapabilities reports for the video pin.
        BYTE scc[128] = {};
        ASSERT_EQ(config->GetStreamCaps(caps, &mt, scc), S_OK);
        ASSERT_EQ(config->SetFormat(mt), S_OK);
        DeleteMediaType(mt);
    }
    ASSERT_EQ(host.connect(filter, sink), S_OK);
}

RecordingSink* CaptureTest::connect_sink(GraphHost& host, IBaseFilter* filter, int caps) {
    RecordingSink* sink = nullptr;
    // Keeping the reference in sinks_ is what makes the returned raw pointer usable until TearDown
    // clears the list.
    sinks_.push_back(new_sink(&sink));
    connect(host, filter, sinks_.back().get(), caps);
    return sink;
}

// Only lines ended by a newline are returned: "a\r\nb\nc" gives "a" and "b", and "c" waits until
// its line is complete.
std::vector<std::u16string> CaptureTest::traces() {
    const std::u16string text = debugger_.wide_text();
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// The whole line must be equal, trailing blanks included; a part of it does not count.
size_t CaptureTest::count_traces(std::u16string_view line) {
    size_t n = 0;
    for (const auto& l : traces())
        n += l == line;
    return n;
}

std::optional<DWORD> CaptureTest::format_value(const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kFormatKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, size = sizeof(value), type = 0;
    const LONG rc =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another registry type counts as absent, so a test cannot take its raw bytes for a
    // number.
    if (rc != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return value;
}

void CaptureTest::set_format_value(const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kFormatKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

namespace {

// Runs `use` with a grabber instance of the first board of libORVSDI.so.
template <class Use> void with_first_board(Use use) {
    ORVSDI_HDEVENUM boards = ORVSDI_EnumInit();
    ORVSDI_EnumData record{};
    record.cbSize = sizeof(record);
    if (boards && ORVSDI_EnumNext(boards, &record) == ORVSDI_STATUS_OK) {
        if (ORVSDI_HGRABBER grabber = ORVSDI_InitByHandle(record.pDeviceInterfaceDetailData)) {
            use(grabber);
            ORVSDI_Done(grabber);
        }
    }
    ORVSDI_EnumClose(boards);
}

} // namespace

ORVSDI_CSC CaptureTest::card_converter() {
    // Zeroed, because without a board the callback does not run and this is what the caller gets.
    ORVSDI_CSC csc{};
    with_first_board([&](ORVSDI_HGRABBER grabber) {
        EXPECT_EQ(ORVSDI_GetColorSpaceConverterParams(grabber, 0, &csc), ORVSDI_STATUS_OK);
    });
    return csc;
}

void CaptureTest::set_snap_timeout(DWORD milliseconds) {
    with_first_board([&](ORVSDI_HGRABBER grabber) {
        // The time-out is set while DMA access to port 0 is held. A failed assertion leaves only
        // the lambda, so with_first_board still closes the grabber and the enumeration.
        ASSERT_EQ(ORVSDI_GetDMAAccess(grabber, 0), ORVSDI_STATUS_OK);
        EXPECT_EQ(ORVSDI_SetSnapTimeout(grabber, 0, milliseconds), ORVSDI_STATUS_OK);
        ORVSDI_ReleaseDMAAccess(grabber, 0);
    });
}
