// The capture graph builder: finds pins by direction, category and type, and connects a source
// through an optional compressor to a renderer or a multiplexer with its file writer.
#include "classes.h"

#include "velm/com/object.h"
#include "velm/com/ptr.h"

#include <control.h>

namespace velm::dshow {
namespace {

using velm::com::ComPtr;

// A pin without IKsPropertySet, or one that does not return a whole GUID, counts as having no
// matching category.
bool pin_has_category(IPin* pin, const GUID& category) {
    ComPtr<IKsPropertySet> props;
    if (FAILED(pin->QueryInterface(IID_IKsPropertySet, props.put_void())))
        return false;
    GUID got{};
    DWORD returned = 0;
    return SUCCEEDED(props->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &got,
                                sizeof got, &returned)) &&
           returned == sizeof got && got == category;
}

// Goes through the types the pin offers and stops at the first match; a pin that offers none does
// not match.
bool pin_has_major_type(IPin* pin, const GUID& major) {
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.put())))
        return false;
    AM_MEDIA_TYPE* mt = nullptr;
    bool found = false;
    while (!found && types->Next(1, &mt, nullptr) == S_OK) {
        found = mt->majortype == major;
        // The enumerator hands over each type with its format block and pUnk, so all three are let
        // go here, after majortype has been read.
        CoTaskMemFree(mt->pbFormat);
        if (mt->pUnk)
            mt->pUnk->Release();
        CoTaskMemFree(mt);
    }
    return found;
}

// A null category or type sets no condition. A nonzero unconnected leaves out pins that have a
// peer, while zero takes connected and free pins alike.
bool pin_matches(IPin* pin, PIN_DIRECTION dir, const GUID* category, const GUID* type,
                 BOOL unconnected) {
    PIN_DIRECTION d;
    if (FAILED(pin->QueryDirection(&d)) || d != dir)
        return false;
    if (unconnected) {
        ComPtr<IPin> other;
        if (SUCCEEDED(pin->ConnectedTo(other.put())))
            return false;
    }
    if (category && !pin_has_category(pin, *category))
        return false;
    return !type || pin_has_major_type(pin, *type);
}

class CaptureGraphBuilder final : public velm::com::Object<ICaptureGraphBuilder2> {
public:
    STDMETHODIMP SetFiltergraph(IGraphBuilder* pfg) override {
        if (!pfg)
            return E_POINTER;
        // The graph can be set only once, and not after another call has already made one through
        // graph().
        if (graph_)
            return E_UNEXPECTED;
        graph_ = ComPtr<IGraphBuilder>::share(pfg);
        return S_OK;
    }

    STDMETHODIMP GetFiltergraph(IGraphBuilder** ppfg) override {
        if (!ppfg)
            return E_POINTER;
        // Asking for the graph also makes one if none was set. If that fails, the caller gets the
        // error and a null pointer.
        HRESULT hr = graph();
        *ppfg = graph_.get();
        if (graph_)
            graph_->AddRef();
        return hr;
    }

    STDMETHODIMP FindPin(IUnknown* pSource, PIN_DIRECTION pindir, const GUID* pCategory,
                         const GUID* pType, BOOL fUnconnected, int num, IPin** ppPin) override {
        if (!pSource || !ppPin)
            return E_POINTER;
        *ppPin = nullptr;
        ComPtr<IPin> pin;
        // A source that is itself a pin is the only candidate: it must pass the same tests, and
        // only index 0 can name it.
        if (SUCCEEDED(pSource->QueryInterface(IID_IPin, pin.put_void()))) {
            if (num != 0 || !pin_matches(pin.get(), pindir, pCategory, pType, fUnconnected))
                return E_FAIL;
            *ppPin = pin.detach();
            return S_OK;
        }
        ComPtr<IBaseFilter> filter;
        if (FAILED(pSource->QueryInterface(IID_IBaseFilter, filter.put_void())))
            return E_NOINTERFACE;
        ComPtr<IEnumPins> pins;
        HRESULT hr = filter->EnumPins(pins.put());
        if (FAILED(hr))
            return hr;
        IPin* next = nullptr;
        while (pins->Next(1, &next, nullptr) == S_OK) {
            // Takes over the reference from Next, so each pin passed over is released at the end
            // of its turn.
            ComPtr<IPin> held(next);
            // num goes down only on a match, since && stops before it otherwise. With num 1 and
            // the first and third pins matching, the first lowers it to 0 and the third is
            // returned.
            if (pin_matches(next, pindir, pCategory, pType, fUnconnected) && num-- == 0) {
                *ppPin = held.detach();
                return S_OK;
            }
        }
        return E_FAIL;
    }

    STDMETHODIMP SetOutputFileName(const GUID* pType, LPCOLESTR lpstrFile, IBaseFilter** ppf,
                                   IFileSinkFilter** ppSink) override {
        if (!pType || !lpstrFile || !ppf)
            return E_POINTER;
        *ppf = nullptr;
        if (ppSink)
            *ppSink = nullptr;
        if (*pType != MEDIASUBTYPE_Avi)
            return E_INVALIDARG;
        // Each step below runs only while hr is a success, so the first failure skips the rest and
        // is what the caller gets. The local pointers release whatever they hold by then.
        HRESULT hr = graph();
        ComPtr<IBaseFilter> mux, writer;
        ComPtr<IFileSinkFilter> sink;
        ComPtr<IPin> out, in;
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  mux.put_void());
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  writer.put_void());
        if (SUCCEEDED(hr))
            hr = writer->QueryInterface(IID_IFileSinkFilter, sink.put_void());
        if (SUCCEEDED(hr))
            hr = sink->SetFileName(lpstrFile, nullptr);
        if (SUCCEEDED(hr))
            hr = graph_->AddFilter(mux.get(), u"Mux");
        if (SUCCEEDED(hr))
            hr = graph_->AddFilter(writer.get(), u"File Writer");
        if (SUCCEEDED(hr))
            hr = FindPin(mux.get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, out.put());
        if (SUCCEEDED(hr))
            hr = FindPin(writer.get(), PINDIR_INPUT, nullptr, nullptr, TRUE, 0, in.put());
        // ConnectDirect joins the two pins with nothing between them, unlike the Connect in
        // connect_to, which lets the graph put in a converter.
        if (SUCCEEDED(hr))
            hr = graph_->ConnectDirect(out.get(), in.get(), nullptr);
        if (FAILED(hr))
            return hr;
        *ppf = mux.detach();
        // A caller that passes no ppSink loses nothing: the local pointer releases the sink
        // interface on return.
        if (ppSink)
            *ppSink = sink.detach();
        return S_OK;
    }

    STDMETHODIMP RenderStream(const GUID* pCategory, const GUID* pType, IUnknown* pSource,
                              IBaseFilter* pfCompressor, IBaseFilter* pfRenderer) override {
        if (!pSource)
            return E_POINTER;
        if (!pfRenderer)
            return E_INVALIDARG; // no default renderer here
        HRESULT hr = graph();
        if (FAILED(hr))
            return hr;
        ComPtr<IPin> out;
        // Category and type choose only the source's pin; the later searches take the first free
        // pin in the right direction.
        hr = FindPin(pSource, PINDIR_OUTPUT, pCategory, pType, TRUE, 0, out.put());
        if (FAILED(hr))
            return hr;
        if (pfCompressor) {
            hr = connect_to(out.get(), pfCompressor);
            if (FAILED(hr))
                return hr;
            // From here out is the compressor's output, so the last connection starts there
            // instead of at the source.
            hr = FindPin(pfCompressor, PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, out.put());
            if (FAILED(hr))
                return hr;
        }
        return connect_to(out.get(), pfRenderer);
    }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_ICaptureGraphBuilder2 ? static_cast<ICaptureGraphBuilder2*>(this)
                                                 : nullptr;
    }

    // A graph of our own when none was set.
    HRESULT graph() {
        // Made on first need and then kept, so that later calls build in the same graph.
        if (graph_)
            return S_OK;
        return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph_.put_void());
    }

    // Takes the filter's first free input, so repeated calls on one multiplexer use one input
    // after another. With no free input FindPin's E_FAIL comes back and the graph is not asked.
    // Callers must have run graph() first, as graph_ is used unchecked.
    HRESULT connect_to(IPin* out, IBaseFilter* filter) {
        ComPtr<IPin> in;
        HRESULT hr = FindPin(filter, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, in.put());
        return FAILED(hr) ? hr : graph_->Connect(out, in.get());
    }

    ComPtr<IGraphBuilder> graph_;
};

} // namespace

ICaptureGraphBuilder2* make_capture_graph_builder() {
    return new CaptureGraphBuilder;
}

} // namespace velm::dshow
