// The classes the media layer serves in every process that loads it, entered in the COM
// runtime's built-in table when the library is loaded.
#include "classes.h"
#include "compressors/video_compressor.h"
#include "filter_graph.h"

#include "velm/com/runtime.h"

namespace velm::dshow {

// The new graph starts with one reference, which passes to the caller; the cast names the
// interface base through which it becomes an IUnknown.
IUnknown* make_filter_graph() {
    return static_cast<IFilterGraph2*>(new FilterGraph);
}

namespace {

using Maker = IUnknown* (*)();

template <Maker make> class Factory final : public velm::com::Object<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // The makers take no outer object, so aggregation is refused, and by now the caller's
        // pointer is already null.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The holder takes over the maker's one reference. QueryInterface adds the caller's own,
        // so an unsupported riid leaves no reference and the object goes away on return.
        ComPtr<IUnknown> object(make());
        return object->QueryInterface(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }
};

// Each maker gets its own plain function, so the table needs no state beside the pointer. The
// factory lives as long as the caller's reference to it.
template <Maker make> HRESULT STDMETHODCALLTYPE class_object(REFCLSID, REFIID riid, void** ppv) {
    ComPtr<Factory<make>> factory(new Factory<make>);
    return factory->QueryInterface(riid, ppv);
}

// A function returning a derived interface pointer does not convert to Maker, so these three wrap
// theirs.
IUnknown* device_enumerator() {
    return make_device_enumerator();
}
IUnknown* filter_mapper() {
    return make_filter_mapper();
}
IUnknown* capture_graph_builder() {
    return make_capture_graph_builder();
}

// Initialising this constant runs the registrations; only function pointers are entered, and no
// object is made yet.
const bool g_registered = [] {
    velm::com::set_builtin_class(CLSID_FilterGraph, class_object<make_filter_graph>);
    velm::com::set_builtin_class(CLSID_SystemDeviceEnum, class_object<device_enumerator>);
    velm::com::set_builtin_class(CLSID_FilterMapper2, class_object<filter_mapper>);
    velm::com::set_builtin_class(CLSID_CaptureGraphBuilder2, class_object<capture_graph_builder>);
    velm::com::set_builtin_class(CLSID_AviDest, class_object<make_avi_mux>);
    velm::com::set_builtin_class(CLSID_FileWriter, class_object<make_file_writer>);
    velm::com::set_builtin_class(CLSID_StreamConfigPropertyPage,
                                 class_object<make_stream_config_page>);
    velm::com::set_builtin_class(CLSID_VelmCompressorSettingsPage,
                                 class_object<make_compressor_settings_page>);
    return true;
}();

} // namespace
} // namespace velm::dshow
