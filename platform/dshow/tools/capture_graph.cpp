/*
 * Builds, runs and measures a capture graph, reporting a build failure as a result code plus a
 * text that names the step. Devices and compressors are found by friendly name through one
 * category enumeration, bound to filters and added to the graph. Build comes before Run: it sets
 * the source formats, creates the mux and file writer, then renders each stream into the mux. Wait
 * polls the graph's events and the frame count on the calling thread. ShowPages needs only a
 * filter, not a CaptureGraph.
 */
#include "capture_graph.h"

#include <control.h>
#include <errors.h>
#include <evcode.h>
#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>

#include <chrono>
#include <thread>

namespace velm::dshow::capture {
namespace {

std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// "<step> failed: 0x8004xxxx (<the media layer's text for it>)".
std::string failed(const std::string& step, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08X", unsigned(hr));
    WCHAR text[256] = {};
    // The result is the length of the text, 0 when the code has none; the message then ends after
    // the hexadecimal code.
    const DWORD n = AMGetErrorTextW(hr, text, 256);
    std::string message = step + " failed: " + code;
    if (n)
        message += " (" + narrow(std::u16string(text, n)) + ")";
    return message;
}

// The entries of a category with their monikers.
template <class Visit> void ForEachEntry(REFCLSID category, Visit visit) {
    ComPtr<ICreateDevEnum> enumerator;
    ComPtr<IEnumMoniker> monikers;
    // An empty category answers S_FALSE and gives no enumerator, so only S_OK may go on to the
    // loop. Failures look the same to the caller: nothing is visited.
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, enumerator.put_void())) ||
        enumerator->CreateClassEnumerator(category, monikers.put(), 0) != S_OK)
        return;
    for (IMoniker* m = nullptr; monikers->Next(1, &m, nullptr) == S_OK;) {
        // Next hands over a reference with each moniker. The holder drops it at the end of the
        // pass, so a visitor must not keep the bare pointer.
        ComPtr<IMoniker> held(m);
        ComPtr<IPropertyBag> bag;
        m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.put_void());
        VARIANT name;
        // Initialised before the read because VariantClear below runs on every pass, even when
        // there was no property bag to read from.
        VariantInit(&name);
        if (bag && SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR)
            visit(std::u16string(name.bstrVal), held.get());
        VariantClear(&name);
    }
}

// A type IAMStreamConfig handed out, with its format block.
void DeleteMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt)
        return;
    CoTaskMemFree(mt->pbFormat);
    if (mt->pUnk)
        mt->pUnk->Release();
    CoTaskMemFree(mt);
}

} // namespace

std::vector<std::u16string> ListDevices(REFCLSID category) {
    std::vector<std::u16string> names;
    ForEachEntry(category, [&](const std::u16string& name, IMoniker*) { names.push_back(name); });
    return names;
}

ComPtr<IBaseFilter> BindDevice(REFCLSID category, const std::u16string& name, HRESULT* phr) {
    ComPtr<IBaseFilter> filter;
    *phr = VFW_E_NOT_FOUND;
    ForEachEntry(category, [&](const std::u16string& entry, IMoniker* moniker) {
        // The enumeration cannot be cut short, so the test on filter makes the first entry that
        // binds win among equal names. If a bind fails, a later entry of the same name is still
        // tried, and *phr keeps the result of the last attempt.
        if (entry == name && !filter)
            *phr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.put_void());
    });
    return filter;
}

ComPtr<IAMStreamConfig> StreamConfig(ICaptureGraphBuilder2* builder, IBaseFilter* filter,
                                     const GUID& type) {
    ComPtr<IPin> pin;
    ComPtr<IAMStreamConfig> config;
    // FALSE admits pins that are already connected, and index 0 takes the first match. The result
    // is null both when no pin matches and when the pin lacks the interface.
    if (SUCCEEDED(builder->FindPin(filter, PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, &type, FALSE, 0,
                                   pin.put())))
        pin->QueryInterface(IID_IAMStreamConfig, config.put_void());
    return config;
}

CaptureGraph::~CaptureGraph() {
    // Stops the graph while the members still hold its filters; control_ is null if Build never
    // got far enough to create the graph.
    if (control_)
        control_->Stop();
}

HRESULT CaptureGraph::AddSource(REFCLSID category, const std::u16string& name,
                                const char16_t* label, ComPtr<IBaseFilter>& filter,
                                std::string& error) {
    HRESULT hr = S_OK;
    filter = BindDevice(category, name, &hr);
    if (!filter) {
        error = failed("binding \"" + narrow(name) + "\"", hr);
        // A bind that reports success but yields no filter still has to look like a failure to
        // callers, which test with FAILED.
        return FAILED(hr) ? hr : E_FAIL;
    }
    hr = graph_->AddFilter(filter.get(), label);
    if (FAILED(hr))
        error = failed("adding \"" + narrow(name) + "\"", hr);
    return hr;
}

HRESULT CaptureGraph::Render(const GUID& type, IBaseFilter* source, REFCLSID compressor_category,
                             const std::u16string& compressor, std::string& error) {
    // Stays null without a compressor, and RenderStream then connects the source to the mux with
    // no named filter between. A named compressor is added to the graph first, because
    // RenderStream works on filters that are already in it; the graph keeps it after this
    // reference goes.
    ComPtr<IBaseFilter> through;
    if (!compressor.empty()) {
        HRESULT hr = AddSource(compressor_category, compressor, compressor.c_str(), through, error);
        if (FAILED(hr))
            return hr;
    }
    HRESULT hr =
        builder_->RenderStream(&PIN_CATEGORY_CAPTURE, &type, source, through.get(), mux_.get());
    if (FAILED(hr))
        error = failed(type == MEDIATYPE_Video ? "rendering the video" : "rendering the audio", hr);
    return hr;
}

HRESULT CaptureGraph::Build(const CaptureOptions& options, std::string& error) {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, graph_.put_void());
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ICaptureGraphBuilder2, builder_.put_void());
    // Ties the builder to this graph, so that the filters added through graph_ and the streams
    // rendered through builder_ meet in the same one.
    if (SUCCEEDED(hr))
        hr = builder_->SetFiltergraph(graph_.get());
    if (FAILED(hr)) {
        error = failed("creating the graph", hr);
        return hr;
    }
    // Neither query is checked here. A missing control interface shows up later as E_UNEXPECTED
    // from Run and Stop, and Wait skips event handling without events_.
    graph_->QueryInterface(IID_IMediaControl, control_.put_void());
    graph_->QueryInterface(IID_IMediaEventEx, events_.put_void());
    if (!options.video.empty() &&
        FAILED(hr = AddSource(CLSID_VideoInputDeviceCategory, options.video, u"Video Capture",
                              video_, error)))
        return hr;
    if (!options.audio.empty() &&
        FAILED(hr = AddSource(CLSID_AudioInputDeviceCategory, options.audio, u"Audio Capture",
                              audio_, error)))
        return hr;
    if (!video_ && !audio_) {
        error = "no capture filter named";
        return E_INVALIDARG;
    }
    // The format is set before any rendering, because connecting the pin settles the media type
    // that flows through it.
    if (video_ && options.video_caps >= 0) {
        ComPtr<IAMStreamConfig> config =
            StreamConfig(builder_.get(), video_.get(), MEDIATYPE_Video);
        AM_MEDIA_TYPE* mt = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps{};
        hr = config ? config->GetStreamCaps(options.video_caps, &mt, reinterpret_cast<BYTE*>(&caps))
                    : E_NOINTERFACE;
        // GetStreamCaps answers S_FALSE for an index past the last capability. That is a success
        // code, so it is turned into E_INVALIDARG for the check below: on a pin with 4
        // capabilities, index 3 is set and index 4 is refused.
        if (hr == S_OK) {
            hr = config->SetFormat(mt);
            DeleteMediaType(mt);
        } else if (hr == S_FALSE) {
            hr = E_INVALIDARG;
        }
        if (FAILED(hr)) {
            error = failed("setting video format " + std::to_string(options.video_caps), hr);
            return hr;
        }
    }
    if (audio_ && options.audio_bits) {
        ComPtr<IAMStreamConfig> config =
            StreamConfig(builder_.get(), audio_.get(), MEDIATYPE_Audio);
        AM_MEDIA_TYPE* mt = nullptr;
        AUDIO_STREAM_CONFIG_CAPS caps{};
        // 24 selects capability 1 and any other non-zero value capability 0, so the choice depends
        // on the order in which the audio pin lists its formats.
        hr = config ? config->GetStreamCaps(options.audio_bits == 24 ? 1 : 0, &mt,
                                            reinterpret_cast<BYTE*>(&caps))
                    : E_NOINTERFACE;
        if (hr == S_OK) {
            hr = config->SetFormat(mt);
            DeleteMediaType(mt);
        }
        if (FAILED(hr)) {
            error = failed("setting " + std::to_string(options.audio_bits) + "-bit audio", hr);
            return hr;
        }
    }
    ComPtr<IFileSinkFilter> sink;
    const std::string path = options.output.string();
    // Creates the mux and the file writer and adds both to the graph. This has to precede Render,
    // which passes mux_ as the end of each stream; the writer needs no member because the graph
    // holds it.
    hr = builder_->SetOutputFileName(&MEDIASUBTYPE_Avi,
                                     std::u16string(path.begin(), path.end()).c_str(), mux_.put(),
                                     sink.put());
    if (FAILED(hr)) {
        error = failed("opening " + path, hr);
        return hr;
    }
    if (video_ && FAILED(hr = Render(MEDIATYPE_Video, video_.get(), CLSID_VideoCompressorCategory,
                                     options.video_compressor, error)))
        return hr;
    if (audio_ && FAILED(hr = Render(MEDIATYPE_Audio, audio_.get(), CLSID_AudioCompressorCategory,
                                     options.audio_compressor, error)))
        return hr;
    return S_OK;
}

HRESULT CaptureGraph::Run() {
    return control_ ? control_->Run() : E_UNEXPECTED;
}

HRESULT CaptureGraph::Stop() {
    return control_ ? control_->Stop() : E_UNEXPECTED;
}

bool CaptureGraph::Wait(uint64_t frames, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        long code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // A timeout of 0 makes GetEvent return at once, so each pass drains the queue without
        // blocking. Errors are looked at before the limits: if both turn up in one pass, the
        // answer is false.
        while (events_ && events_->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            // The parameters are released for every event, before the early return; code is a
            // plain value and stays usable.
            events_->FreeEventParams(code, p1, p2);
            if (code == EC_ERRORABORT || code == EC_DEVICE_LOST)
                return false;
        }
        // Reached at or above the limit, since several frames may arrive between two polls 5 ms
        // apart. Counts reports 0 without a video filter, so a frame limit needs video.
        if (frames && uint64_t(Counts().delivered) >= frames)
            return true;
        // With both limits 0 the loop ends only on an error event.
        if (seconds > 0 && Clock::now() >= end)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

CaptureCounts CaptureGraph::Counts() {
    CaptureCounts counts;
    ComPtr<IAMDroppedFrames> dropped;
    // Both counts keep their initial 0 when there is no video filter or it does not offer
    // IAMDroppedFrames.
    if (video_ && SUCCEEDED(video_->QueryInterface(IID_IAMDroppedFrames, dropped.put_void()))) {
        dropped->GetNumNotDropped(&counts.delivered);
        dropped->GetNumDropped(&counts.dropped);
    }
    return counts;
}

HRESULT ShowPages(IBaseFilter* filter, bool pin, const GUID& type) {
    ComPtr<IUnknown> object = ComPtr<IUnknown>::share(filter);
    if (pin) {
        // This builder is only a pin finder: it gets no graph and goes away once the pin is held.
        ComPtr<ICaptureGraphBuilder2> builder;
        HRESULT hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ICaptureGraphBuilder2, builder.put_void());
        ComPtr<IPin> found;
        if (SUCCEEDED(hr))
            hr = builder->FindPin(filter, PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, &type, FALSE, 0,
                                  found.put());
        if (FAILED(hr))
            return hr;
        object = ComPtr<IUnknown>(found.detach());
    }
    ComPtr<ISpecifyPropertyPages> specify;
    HRESULT hr = object->QueryInterface(IID_ISpecifyPropertyPages, specify.put_void());
    if (FAILED(hr))
        return hr;
    CAUUID pages{};
    hr = specify->GetPages(&pages);
    if (FAILED(hr))
        return hr;
    IUnknown* objects[] = {object.get()};
    hr = OleCreatePropertyFrame(nullptr, 0, 0, u"Properties", 1, objects, pages.cElems,
                                pages.pElems, 0, 0, nullptr);
    // GetPages allocates the array and leaves it to the caller, so it is freed whether or not the
    // frame could be shown.
    CoTaskMemFree(pages.pElems);
    return hr;
}

} // namespace velm::dshow::capture
