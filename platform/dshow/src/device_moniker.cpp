/*
 * Turns a DeviceDescription into a moniker that can create the filter or describe it. Binding to
 * the object uses the description's function or its class, while binding to storage writes the
 * name and class into a property bag built for that call. The description is fixed at
 * construction, so the methods share no changing state.
 */
#include "device_moniker.h"

#include "velm/com/collections.h"
#include "velm/com/object.h"

#include <oleauto.h>

namespace velm::dshow {
namespace {

// The variant owns the BSTR, and VariantClear frees it after the write.
void write_text(IPropertyBag* bag, LPCOLESTR name, const std::u16string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text.c_str());
    bag->Write(name, &v);
    VariantClear(&v);
}

class DeviceMoniker final : public velm::com::Object<IMoniker> {
public:
    explicit DeviceMoniker(DeviceDescription d) : d_(std::move(d)) {}

    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // The function wins over the CLSID when both are set; with neither there is nothing to
        // create.
        if (d_.bind)
            return d_.bind(riid, ppv);
        if (d_.clsid)
            return CoCreateInstance(*d_.clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
        return E_FAIL;
    }

    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        auto bag = velm::com::make_property_bag();
        if (d_.friendly_name)
            write_text(bag.get(), u"FriendlyName", *d_.friendly_name);
        if (d_.clsid) {
            WCHAR text[CHARS_IN_GUID];
            StringFromGUID2(*d_.clsid, text, CHARS_IN_GUID);
            write_text(bag.get(), u"CLSID", text);
        }
        return bag->QueryInterface(riid, ppv);
    }

    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
        if (!name)
            return E_POINTER;
        // Without a friendly name the result is just "@device:". For the name "Cam" the text has
        // 11 characters, so 12 are allocated, and the caller frees them with CoTaskMemFree.
        std::u16string text = u"@device:" + d_.friendly_name.value_or(u"");
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
        if (!*name)
            return E_OUTOFMEMORY;
        std::copy_n(text.c_str(), text.size() + 1, *name);
        return S_OK;
    }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IMoniker ? static_cast<IMoniker*>(this) : nullptr;
    }
    DeviceDescription d_;
};

} // namespace

velm::com::ComPtr<IMoniker> make_device_moniker(DeviceDescription description) {
    return velm::com::ComPtr<IMoniker>(new DeviceMoniker(std::move(description)));
}

} // namespace velm::dshow
