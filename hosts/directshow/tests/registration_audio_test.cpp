// Registration in the registry and the device categories, the audio grab shared by the audio
// pins of the process, the filters' lifetime, and white balance.
#include "capture_fixture.h"

#include "velm/com/object.h"
#include "velm/com/runtime.h"
#include "velm/dshow/test_api.h"
#include "velm/kernel/test_api.h"
#include "velm/win32/object.h"

#include <ORVSDI.h>
#include <objbase.h>
#include <olectl.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Drives the capture module from outside and checks what it leaves behind: registry keys, trace
// lines, reference counts, handles and the card's converter. The registration tests call the
// module's exported entries by name and read the outcome back through small registry helpers. The
// audio and lifetime tests boot a simulated board, wire filters to recording sinks in a GraphHost
// and step the board by hand. The order there is fixed: run the graph, step the board, then wait
// for the sink before reading its samples.
std::u16string guid_text(REFGUID guid) {
    WCHAR text[CHARS_IN_GUID];
    // The text has the braces that registry keys use: 38 characters, with the terminating null as
    // the 39th.
    StringFromGUID2(guid, text, CHARS_IN_GUID);
    return text;
}

// A null name reads the key's default value. A key or value that cannot be read gives nullopt,
// which equals no string, so a comparison with the expected text fails instead of passing by
// accident.
std::optional<std::u16string> string_value(HKEY root, const std::u16string& key,
                                           const char16_t* name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return std::nullopt;
    // Zeroed because a registry string may be stored without its terminating null, and the result
    // is cut at the first null.
    WCHAR text[1024] = {};
    // The size is in bytes, not characters: 1024 characters are 2048 bytes. A longer value makes
    // the query fail and so reads as absent.
    DWORD size = sizeof(text), type = 0;
    const LONG rc = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    return std::u16string(text);
}

// Any failure to open counts as absent, not only a missing key.
bool key_exists(HKEY root, const std::u16string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// The load and the free are paired, so a call leaves the module's load count as it was. A name
// that is not exported gives E_NOINTERFACE.
HRESULT call_entry(const char* name) {
    const std::string path = VELMCAPTURE_MODULE;
    // Each char becomes one char16_t, which is right for ASCII paths.
    HMODULE module = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    // The cast is unchecked: only exports that take no arguments and return an HRESULT may be
    // named.
    auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, name));
    HRESULT hr = entry ? entry() : E_NOINTERFACE;
    FreeLibrary(module);
    return hr;
}

using RegistrationTest = CaptureTest;

// The test registers nothing itself, so the keys must be there before it starts. It ends with the
// module unregistered.
TEST_F(RegistrationTest, ClassKeysCategoriesAndTypeLibraryComeAndGo) {
    const std::string path = VELMCAPTURE_MODULE;
    const std::u16string module(path.begin(), path.end());
    const struct {
        const GUID* clsid;
        const char16_t* name;
    } classes[] = {{&CLSID_VelmCapture, u"Velmora Capture Video"},
                   {&CLSID_VelmAudioCapture, u"Velmora Capture Audio"},
                   {&CLSID_VelmAudioPropertyPage, u""},
                   {&CLSID_VelmStreamPropCSC, u""},
                   {&CLSID_VelmStreamPropRGB, u""}};
    for (const auto& c : classes) {
        const std::u16string key = u"CLSID\\" + guid_text(*c.clsid);
        EXPECT_EQ(string_value(HKEY_CLASSES_ROOT, key, nullptr), c.name);
        EXPECT_EQ(string_value(HKEY_CLASSES_ROOT, key + u"\\InprocServer32", nullptr), module);
        EXPECT_EQ(string_value(HKEY_CLASSES_ROOT, key + u"\\InprocServer32", u"ThreadingModel"),
                  u"Both");
    }
    // A category lists its filters below its own class key, under Instance; the entry is expected
    // under the filter's class id.
    const std::u16string video = u"CLSID\\" + guid_text(CLSID_VideoInputDeviceCategory) +
                                 u"\\Instance\\" + guid_text(CLSID_VelmCapture);
    const std::u16string audio = u"CLSID\\" + guid_text(CLSID_AudioInputDeviceCategory) +
                                 u"\\Instance\\" + guid_text(CLSID_VelmAudioCapture);
    EXPECT_EQ(string_value(HKEY_CLASSES_ROOT, video, u"FriendlyName"), u"Velmora Capture Video");
    EXPECT_EQ(string_value(HKEY_CLASSES_ROOT, audio, u"FriendlyName"), u"Velmora Capture Audio");
    // The merit, first DWORD after the version in the filter data.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, video.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    BYTE data[256] = {};
    DWORD size = sizeof(data), type = 0;
    ASSERT_EQ(RegQueryValueExW(k, u"FilterData", nullptr, &type, data, &size), ERROR_SUCCESS);
    RegCloseKey(k);
    DWORD version = 0, merit = 0;
    // Copied bytewise because a BYTE array need not be aligned for a DWORD: bytes 0 to 3 are the
    // version, 4 to 7 the merit.
    std::memcpy(&version, data, 4);
    std::memcpy(&merit, data + 4, 4);
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(merit, DWORD(MERIT_DO_NOT_USE));
    const std::u16string typelib = u"TypeLib\\" + guid_text(LIBID_VelmCapture) + u"\\1.0";
    EXPECT_TRUE(key_exists(HKEY_CLASSES_ROOT, typelib));
    EXPECT_TRUE(key_exists(HKEY_CLASSES_ROOT, u"Interface\\" + guid_text(IID_IVelmStreamPropCSC)));

    EXPECT_EQ(call_entry("DllUnregisterServer"), S_OK);
    // The second call finds the keys already removed and must still succeed.
    EXPECT_EQ(call_entry("DllUnregisterServer"), S_OK);
    for (const auto& c : classes)
        EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, u"CLSID\\" + guid_text(*c.clsid)));
    EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, video));
    EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, audio));
    EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, typelib));
}

// A mapper that refuses the video input category and records what it was asked.
class RefusingMapper final : public velm::com::Object<IFilterMapper2> {
public:
    STDMETHODIMP CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return E_NOTIMPL; }
    // Not recorded, so the list holds registrations alone.
    STDMETHODIMP UnregisterFilter(const CLSID*, LPCOLESTR, REFCLSID) override { return S_OK; }
    STDMETHODIMP RegisterFilter(REFCLSID, LPCWSTR name, IMoniker**, const CLSID* category,
                                LPCOLESTR, const REGFILTER2*) override {
        // Recorded before the answer is chosen, so the refused video filter is in the list too.
        registered.push_back(name);
        return *category == CLSID_VideoInputDeviceCategory ? E_ACCESSDENIED : S_OK;
    }
    std::vector<std::u16string> registered;

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IFilterMapper2 ? static_cast<IFilterMapper2*>(this) : nullptr;
    }
};

// Hands out the one mapper the test holds, so that calls made inside the module can be read back
// from it afterwards.
class MapperFactory final : public velm::com::Object<IClassFactory> {
public:
    explicit MapperFactory(RefusingMapper* mapper) : mapper_(mapper) {}
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
        // No object is made. QueryInterface gives the caller a counted reference of its own to the
        // shared mapper.
        return mapper_->QueryInterface(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }
    // Borrowed: the factory takes no reference, so the mapper must outlive it. The test releases
    // the factory first.
    RefusingMapper* mapper_;
};

TEST_F(RegistrationTest, VideoCategoryFailureIsTheResultAndTheRestIsStillRegistered) {
    // Starts from an unregistered module, so the class key found at the end can only come from the
    // registration below.
    ASSERT_EQ(call_entry("DllUnregisterServer"), S_OK);
    auto* mapper = new RefusingMapper;
    auto* factory = new MapperFactory(mapper);
    DWORD cookie = 0;
    // While this registration stands, creating the filter mapper in this process reaches the
    // factory instead of the system's class.
    ASSERT_EQ(CoRegisterClassObject(CLSID_FilterMapper2, factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_EQ(call_entry("DllRegisterServer"), E_ACCESSDENIED);
    // Revoked before the checks and before the factory is released, so COM no longer hands it out.
    CoRevokeClassObject(cookie);
    // Video is refused first and audio still follows, so a failure does not cut the registration
    // short.
    EXPECT_EQ(mapper->registered,
              (std::vector<std::u16string>{u"Velmora Capture Video", u"Velmora Capture Audio"}));
    EXPECT_TRUE(key_exists(HKEY_CLASSES_ROOT, u"CLSID\\" + guid_text(CLSID_VelmCapture)));
    factory->Release();
    mapper->Release();
}

using AudioTest = CaptureTest;

TEST_F(AudioTest, TwoFiltersReceiveTheSameBlocksFromOneGrab) {
    boot();
    ComPtr<IBaseFilter> first = create(CLSID_VelmAudioCapture);
    ComPtr<IBaseFilter> second = create(CLSID_VelmAudioCapture);
    ASSERT_TRUE(first && second);
    RecordingSink *a = nullptr, *b = nullptr;
    ComPtr<IBaseFilter> sa = new_sink(&a), sb = new_sink(&b);
    GraphHost host;
    connect(host, first.get(), sa.get());
    // The second pair goes into the same graph by hand, so one run starts both audio pins.
    ASSERT_EQ(host.add(second.get(), u"second"), S_OK);
    ASSERT_EQ(host.add(sb.get(), u"sink 2"), S_OK);
    ASSERT_EQ(host.connect(second.get(), sb.get()), S_OK);
    ASSERT_EQ(host.run(), S_OK);
    step_audio(2);
    ASSERT_TRUE(a->wait_samples(2));
    ASSERT_TRUE(b->wait_samples(2));
    // Two pins start but the line is expected once, so they do not both take the same path on
    // starting.
    EXPECT_EQ(count_traces(u"CVelmAudioStream->Active->m_bactive"), 1u);
    ASSERT_EQ(host.stop(), S_OK);
    // Copied after the stop, once both sinks have been seen to hold two samples; the loop below
    // relies on that count.
    const auto sa_samples = a->samples(), sb_samples = b->samples();
    for (size_t n = 0; n < 2; ++n) {
        EXPECT_EQ(sa_samples[n].hash, sb_samples[n].hash);
        EXPECT_EQ(sa_samples[n].start, sb_samples[n].start);
    }
}

// The order of the traces the pins write when they start their grabs.
std::vector<std::u16string> starts(const std::vector<std::u16string>& lines) {
    std::vector<std::u16string> out;
    // Keeps the success line of each kind of pin in the order written, repeats included, and drops
    // the other lines.
    for (const auto& l : lines)
        if (l == u"CVelmAudioStream->Active->S_OK" || l == u"CVelmStream->Active->NOERROR")
            out.push_back(l);
    return out;
}

// The two chains are not connected to each other, so the graph may pause either first. The start
// order must come out the same both times.
TEST_F(AudioTest, AudioStartsBeforeVideoInBothPauseOrdersAndReferencesReturn) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        boot();
        ComPtr<IBaseFilter> video = create(CLSID_VelmCapture);
        ComPtr<IBaseFilter> audio = create(CLSID_VelmAudioCapture);
        ASSERT_TRUE(video && audio);
        RecordingSink *vs = nullptr, *as = nullptr;
        ComPtr<IBaseFilter> vsf = new_sink(&vs), asf = new_sink(&as);
        {
            // The host lives in its own scope so that its references to the filters are gone
            // before the release counts are checked.
            GraphHost host;
            velm::dshow::test::set_reverse_unrelated_filters(reverse);
            connect(host, video.get(), vsf.get());
            ASSERT_EQ(host.add(audio.get(), u"audio"), S_OK);
            ASSERT_EQ(host.add(asf.get(), u"audio sink"), S_OK);
            ASSERT_EQ(host.connect(audio.get(), asf.get()), S_OK);
            // Marks where the run's traces begin: with 40 lines already written, the slice below
            // starts at index 40 and leaves them out.
            const size_t before = traces().size();
            ASSERT_EQ(host.run(), S_OK);
            const auto lines = traces();
            const auto order =
                starts(std::vector<std::u16string>(lines.begin() + long(before), lines.end()));
            EXPECT_EQ(order, (std::vector<std::u16string>{u"CVelmAudioStream->Active->S_OK",
                                                          u"CVelmStream->Active->NOERROR"}));
            step(1);
            step_audio(1);
            EXPECT_TRUE(vs->wait_samples(1));
            EXPECT_TRUE(as->wait_samples(1));
            ASSERT_EQ(host.stop(), S_OK);
            // The setting is not part of the host, so it is put back before the next graph is
            // built.
            velm::dshow::test::set_reverse_unrelated_filters(false);
        }
        // Only our references are left: each goes with its last release.
        EXPECT_EQ(video.detach()->Release(), 0u);
        // detach gives up the pointer without releasing it, so this Release is the last one and
        // its result can be checked.
        EXPECT_EQ(audio.detach()->Release(), 0u);
        CoFreeUnusedLibraries();
    }
}

TEST_F(AudioTest, PutBitDepthWhileRunningRestartsWithTheNewFormat) {
    boot();
    ComPtr<IBaseFilter> audio = create(CLSID_VelmAudioCapture);
    ASSERT_TRUE(audio);
    GraphHost host;
    RecordingSink* sink = connect_sink(host, audio.get());
    ASSERT_EQ(host.run(), S_OK);
    step_audio(1);
    ASSERT_TRUE(sink->wait_samples(1));
    auto depth =
        query<IVelmAudioPropertyPage>(output_pin(audio.get()).get(), IID_IVelmAudioPropertyPage);
    ASSERT_TRUE(depth);
    EXPECT_EQ(depth->put_BitDepth(1), S_OK);
    // Starts at a value the test does not expect, so a call that leaves it untouched is noticed.
    signed char bits = -1;
    EXPECT_EQ(depth->get_BitDepth(&bits), S_OK);
    EXPECT_EQ(bits, 1);
    step_audio(1);
    // The sink's list runs on across the restart: index 0 is the old format's block, index 1 the
    // first of the new one.
    ASSERT_TRUE(sink->wait_samples(2));
    // A block has 2000 samples of two channels: at 24 bits 2000 * 2 * 3 = 12000 bytes, at 16 bits
    // 8000. Without a restart its start would be 2000 * 10000000 / 48000 = 416666.
    EXPECT_EQ(sink->samples()[1].length, 12000);
    EXPECT_EQ(sink->samples()[1].start, 0); // a new run
    EXPECT_EQ(depth->put_BitDepth(5), VFW_E_INVALIDMEDIATYPE);
    ASSERT_EQ(host.stop(), S_OK);
}

TEST_F(AudioTest, StopWhileTheSinkHoldsASampleLeavesNoCallbackBehind) {
    boot();
    ComPtr<IBaseFilter> audio = create(CLSID_VelmAudioCapture);
    ASSERT_TRUE(audio);
    GraphHost host;
    RecordingSink* sink = connect_sink(host, audio.get());
    ASSERT_EQ(host.run(), S_OK);
    // Closed before the step, so that the first sample is held inside the sink.
    sink->close_gate();
    step_audio(1);
    // Without this wait the stop could come before the delivery, and the case would not be tested.
    ASSERT_TRUE(sink->wait_blocked());
    // The test does not open the gate again, so the stop has to get past the held sample.
    ASSERT_EQ(host.stop(), S_OK);
    // The grab is stopped and the callback gone: blocks after the stop reach nobody.
    const size_t callbacks = count_traces(u"CVelmAudioStream->SDIGrabAudioCallback->start");
    step_audio(2);
    EXPECT_EQ(count_traces(u"CVelmAudioStream->SDIGrabAudioCallback->start"), callbacks);
    // The held sample may or may not have been recorded, so both 0 and 1 are accepted.
    EXPECT_LE(sink->samples().size(), 1u);
}

using LifetimeTest = CaptureTest;

TEST_F(LifetimeTest, HandlesAndTheModuleGoWithTheFilters) {
    boot();
    // A first round loads everything that stays (the kernel's handles, the registry).
    {
        ComPtr<IBaseFilter> video = create(CLSID_VelmCapture);
        ASSERT_TRUE(video);
    }
    // Unused modules go before the handles are counted, so both counts are taken in the same
    // state.
    CoFreeUnusedLibraries();
    const size_t handles = velm::win32::open_handle_count();
    {
        ComPtr<IBaseFilter> video = create(CLSID_VelmCapture);
        ComPtr<IBaseFilter> audio = create(CLSID_VelmAudioCapture);
        ASSERT_TRUE(video && audio);
        RecordingSink *vs = nullptr, *as = nullptr;
        ComPtr<IBaseFilter> vsf = new_sink(&vs), asf = new_sink(&as);
        // Declared after the filters and sinks, so it is destroyed before they are released.
        GraphHost host;
        connect(host, video.get(), vsf.get());
        ASSERT_EQ(host.add(audio.get(), u"audio"), S_OK);
        ASSERT_EQ(host.add(asf.get(), u"audio sink"), S_OK);
        ASSERT_EQ(host.connect(audio.get(), asf.get()), S_OK);
        ASSERT_EQ(host.run(), S_OK);
        step(2);
        ASSERT_TRUE(vs->wait_samples(2));
        ASSERT_EQ(host.stop(), S_OK);
        // Both filters come from one module, which counts once.
        EXPECT_EQ(velm::com::test::loaded_server_count(), 1u);
    }
    // Has to follow the scope above: a module with live objects is not unloaded.
    CoFreeUnusedLibraries();
    EXPECT_EQ(velm::com::test::loaded_server_count(), 0u);
    EXPECT_EQ(velm::win32::open_handle_count(), handles);
}

using WhiteBalanceTest = CaptureTest;

TEST_F(WhiteBalanceTest, GainsFromTheMeansAndTheConverterRestored) {
    struct Case {
        velm::sim::Pattern pattern;
        bool equal_means;
        float red_gain_below; // the red gain is below this (red scene: 1.0)
    };
    // Grey and black have equal means in all channels; black also covers means of zero, where a
    // plain ratio would be undefined.
    const Case cases[] = {{velm::sim::Pattern::grey, true, 1.01f},
                          {velm::sim::Pattern::black, true, 1.01f},
                          {velm::sim::Pattern::red, false, 1.01f}};
    for (const Case& c : cases) {
        // The filter stores a 720p format; the input is 1080i when the frame is snapped.
        boot({BoardSpec{"720p50", c.pattern}});
        ComPtr<IBaseFilter> video = create(CLSID_VelmCapture);
        ASSERT_TRUE(video);
        // Changed after the filter was created, so that its stored format and the input differ.
        ASSERT_TRUE(board().change_standard("1080i50", 0));
        // The snap waits for a stepped frame, however slowly a loaded machine steps.
        set_snap_timeout(600000);
        auto rgb =
            query<IVelmStreamPropRGBGainOffset>(video.get(), IID_IVelmStreamPropRGBGainOffset);
        // Two settings of the filter's own, looked for on the card again after the snap.
        ASSERT_EQ(rgb->put_RedOffset(-5), S_OK);
        ASSERT_EQ(rgb->put_GreenGain(1.5f), S_OK);
        // The snap waits for a frame: step the board from another thread until it returns.
        std::atomic<bool> done{false};
        // The thread uses done by reference, so it must be joined before done goes out of scope.
        std::thread stepper([&] {
            while (!done) {
                board().step(1);
                velm::kernel::test::wait_idle(0);
            }
        });
        BYTE r = 0, g = 0, b = 0;
        float gr = 0, gg = 0, gb = 0;
        const HRESULT hr = rgb->AutoWB(&r, &g, &b, &gr, &gg, &gb);
        done = true;
        // Joined before the first ASSERT below: leaving the test with a joinable thread would end
        // the process.
        stepper.join();
        ASSERT_EQ(hr, S_OK);
        if (c.equal_means) {
            EXPECT_EQ(r, g);
            EXPECT_EQ(g, b);
            EXPECT_FLOAT_EQ(gr, 1.0f);
            EXPECT_FLOAT_EQ(gb, 1.0f);
        } else {
            // No green or blue at all: their gains would be infinite and are 1.0.
            EXPECT_GT(r, 100);
            EXPECT_EQ(g, 0);
            EXPECT_FLOAT_EQ(gr, 1.0f);
            EXPECT_FLOAT_EQ(gg, 1.0f);
        }
        EXPECT_LT(gr, c.red_gain_below);
        // The card's converter is the filter's again.
        const ORVSDI_CSC card = card_converter();
        EXPECT_EQ(card.RedOffset, -5);
        EXPECT_FLOAT_EQ(card.GreenGain, 1.5f);
        // The filter goes first, so that COM can unload the module before the next case boots a
        // board.
        video.reset();
        CoFreeUnusedLibraries();
    }
}

} // namespace
