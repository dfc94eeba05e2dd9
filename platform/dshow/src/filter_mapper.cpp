// The filter mapper: registers filters in a category under HKCR\CLSID\{category}\Instance.
//
// Each entry holds "FriendlyName", "CLSID" (text) and "FilterData" (REG_BINARY, little-endian
// DWORDs and GUIDs): version, merit, pin count, then per pin flags, instances, type count,
// {major, minor} per type, medium count, {medium, dw1, dw2} per medium, pin category (GUID_NULL
// for none).
#include "device_moniker.h"
#include "registry_text.h"

#include "velm/com/object.h"
#include "velm/com/ptr.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace velm::dshow {
namespace {

// Builds the FilterData bytes by appending values as they lie in memory, which on Windows gives
// the little-endian order the entry needs.
class Writer {
public:
    void dword(DWORD v) { append(&v, sizeof v); }
    // A null pointer is written as GUID_NULL and still takes 16 bytes, so the fields after it keep
    // their places.
    void guid(const GUID* g) { append(g ? g : &GUID_NULL, sizeof(GUID)); }
    const std::vector<BYTE>& bytes() const { return bytes_; }

private:
    void append(const void* p, size_t n) {
        auto* b = static_cast<const BYTE*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    std::vector<BYTE> bytes_;
};

// Each count is written ahead of its list, so a reader can walk the data without other lengths. A
// version 2 filter with one pin, one media type and no mediums takes 12 bytes for the header, 12
// for the pin's first fields, 32 for the type, 4 for the medium count and 16 for the category: 76
// in all.
std::vector<BYTE> filter_data(const REGFILTER2& rf) {
    Writer w;
    w.dword(rf.dwVersion);
    w.dword(rf.dwMerit);
    if (rf.dwVersion != 2) { // version 1 pins carry no more than their count here
        w.dword(rf.cPins);
        return w.bytes();
    }
    w.dword(rf.cPins2);
    for (ULONG i = 0; i < rf.cPins2; ++i) {
        const REGFILTERPINS2& pin = rf.rgPins2[i];
        w.dword(pin.dwFlags);
        w.dword(pin.cInstances);
        w.dword(pin.nMediaTypes);
        for (UINT t = 0; t < pin.nMediaTypes; ++t) {
            w.guid(pin.lpMediaType[t].clsMajorType);
            w.guid(pin.lpMediaType[t].clsMinorType);
        }
        w.dword(pin.nMediums);
        // Each medium adds 24 bytes, a GUID and two DWORDs.
        for (UINT m = 0; m < pin.nMediums; ++m) {
            w.guid(&pin.lpMedium[m].clsMedium);
            w.dword(pin.lpMedium[m].dw1);
            w.dword(pin.lpMedium[m].dw2);
        }
        w.guid(pin.clsPinCategory);
    }
    return w.bytes();
}

LONG set_value(HKEY key, LPCWSTR name, DWORD type, const void* data, size_t size) {
    return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), DWORD(size));
}

LONG set_text(HKEY key, LPCWSTR name, const std::u16string& text) {
    // The size is in bytes and includes the terminator, as REG_SZ requires: "AB" is stored as (2 +
    // 1) * 2 = 6 bytes.
    return set_value(key, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
}

// Registering and unregistering both build their path here, so a filter is found again only with
// the same category and instance. A null category means the legacy filter category, and a null
// instance means the filter's CLSID text.
std::u16string entry_key(const CLSID* category, LPCOLESTR instance, REFCLSID filter) {
    return category_key(category ? *category : CLSID_LegacyAmFilterCategory) + u"\\" +
           (instance ? std::u16string(instance) : guid_text(filter));
}

class FilterMapper final : public velm::com::Object<IFilterMapper2> {
public:
    // Nothing to prepare: RegCreateKeyExW in RegisterFilter creates the missing keys along the
    // path.
    STDMETHODIMP CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return S_OK; }

    STDMETHODIMP RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker,
                                const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                const REGFILTER2* prf2) override {
        if (!Name || !prf2)
            return E_POINTER;
        HKEY key;
        // Opens the key if it exists, so registering the same entry again overwrites its values.
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT,
                            entry_key(pclsidCategory, szInstance, clsidFilter).c_str(), 0, nullptr,
                            0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return REGDB_E_WRITEREGDB;
        const std::vector<BYTE> data = filter_data(*prf2);
        // The first failing write skips the later ones, and its code is judged only after the key
        // is closed.
        LONG rc = set_text(key, u"FriendlyName", Name);
        if (rc == ERROR_SUCCESS)
            rc = set_text(key, u"CLSID", guid_text(clsidFilter));
        if (rc == ERROR_SUCCESS)
            rc = set_value(key, u"FilterData", REG_BINARY, data.data(), data.size());
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS)
            return REGDB_E_WRITEREGDB;
        // The moniker is made only once the entry is complete; detach passes its reference to the
        // caller.
        if (ppMoniker)
            *ppMoniker = make_device_moniker({std::u16string(Name), clsidFilter, {}}).detach();
        return S_OK;
    }

    STDMETHODIMP UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                  REFCLSID Filter) override {
        // Removes the entry with its values and any subkeys. An entry that does not exist comes
        // back as a failure code.
        LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT,
                                 entry_key(pclsidCategory, szInstance, Filter).c_str());
        return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(DWORD(rc));
    }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IFilterMapper2 ? static_cast<IFilterMapper2*>(this) : nullptr;
    }
};

} // namespace

IFilterMapper2* make_filter_mapper() {
    return new FilterMapper;
}

} // namespace velm::dshow
