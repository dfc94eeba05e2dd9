/*
 * Lists a device category through the system device enumerator and creates a filter from an entry
 * chosen by friendly name; bind_entry searches the list that category_entries builds.
 */
#include "velm/dshow/testing/devices.h"

#include <oleauto.h>

namespace velm::dshow::testing {

std::vector<std::pair<std::u16string, ComPtr<IMoniker>>> category_entries(REFCLSID category) {
    std::vector<std::pair<std::u16string, ComPtr<IMoniker>>> out;
    ComPtr<ICreateDevEnum> enumerator;
    ComPtr<IEnumMoniker> monikers;
    // An empty category gives S_FALSE, a success code without an enumerator, so only S_OK may go
    // on.
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, enumerator.put_void())) ||
        enumerator->CreateClassEnumerator(category, monikers.put(), 0) != S_OK)
        return out;
    for (IMoniker* m = nullptr; monikers->Next(1, &m, nullptr) == S_OK;) {
        ComPtr<IMoniker> held(m);
        ComPtr<IPropertyBag> bag;
        m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.put_void());
        VARIANT name;
        VariantInit(&name);
        if (bag && SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR)
            out.emplace_back(name.bstrVal, held);
        // Frees the BSTR, so it has to come after emplace_back has copied the text.
        VariantClear(&name);
    }
    return out;
}

// With duplicate names the first entry that binds wins; a failed bind leaves filter null and the
// next match is tried.
ComPtr<IBaseFilter> bind_entry(REFCLSID category, const std::u16string& name) {
    ComPtr<IBaseFilter> filter;
    for (auto& [entry, moniker] : category_entries(category))
        if (entry == name && !filter)
            moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.put_void());
    return filter;
}

} // namespace velm::dshow::testing
