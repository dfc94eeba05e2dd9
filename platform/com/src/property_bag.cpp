// A property bag held in memory.
#include "velm/com/collections.h"
#include "velm/com/object.h"

#include <oleauto.h>

#include <map>
#include <mutex>
#include <string>

namespace velm::com {
namespace {

// Keeps named values as VARIANT copies that the bag owns: Write copies in, Read copies out, and
// the destructor clears what remains. The lock guards the map, so a reader does not see a value
// half replaced.
class PropertyBag final : public Object<IPropertyBag> {
public:
    ~PropertyBag() override {
        for (auto& [name, value] : values_)
            VariantClear(&value);
    }

    STDMETHODIMP Read(LPCOLESTR name, VARIANT* var, IErrorLog*) override {
        if (!name || !var)
            return E_POINTER;
        std::lock_guard guard(lock_);
        auto it = values_.find(name);
        if (it == values_.end())
            return E_INVALIDARG;
        // VT_EMPTY accepts whatever type is stored; another type must match exactly, as nothing is
        // converted.
        if (var->vt != VT_EMPTY && var->vt != it->second.vt)
            return DISP_E_TYPEMISMATCH;
        VariantInit(var);
        return VariantCopy(var, &it->second);
    }

    STDMETHODIMP Write(LPCOLESTR name, VARIANT* var) override {
        if (!name || !var)
            return E_POINTER;
        // Copying before touching the map means a failed copy leaves the old value in place.
        VARIANT copy;
        VariantInit(&copy);
        HRESULT hr = VariantCopy(&copy, var);
        if (FAILED(hr))
            return hr;
        std::lock_guard guard(lock_);
        // The map takes over the copy's contents with this plain struct copy, so the local must
        // not be cleared afterwards. For an existing name nothing is inserted, and the old value
        // is cleared before being overwritten.
        auto [it, added] = values_.try_emplace(name, copy);
        if (!added) {
            VariantClear(&it->second);
            it->second = copy;
        }
        return S_OK;
    }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IPropertyBag ? static_cast<IPropertyBag*>(this) : nullptr;
    }

    std::mutex lock_;
    std::map<std::u16string, VARIANT> values_;
};

} // namespace

ComPtr<IPropertyBag> make_property_bag() {
    return ComPtr<IPropertyBag>(new PropertyBag);
}

} // namespace velm::com
