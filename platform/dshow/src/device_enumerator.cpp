// The system device enumerator: the built-in compressors and a category's registered filters
// (HKCR\CLSID\{category}\Instance), or the entries a test set for it.
#include "compressors/catalogue.h"
#include "device_moniker.h"
#include "filter_graph.h"
#include "registry_text.h"
#include "velm/dshow/devices.h"

#include "velm/com/collections.h"
#include "velm/com/runtime.h"
#include "velm/com/guid_less.h"

#include <windows.h>

#include <map>
#include <mutex>

namespace velm::dshow {
namespace {

// A category that is present in the map replaces the real list completely, even when its vector is
// empty, so a test can also make a category look bare.
struct TestEntries {
    std::mutex lock;
    std::map<CLSID, std::vector<test::DeviceEntry>, velm::com::GuidLess> by_category;
};

// Created on first use and never deleted, so it stays usable while other static objects are being
// destroyed at exit.
TestEntries& test_entries() {
    static auto* t = new TestEntries;
    return *t;
}

// Gives nothing when the value is missing, is not a REG_SZ, or does not fit in 1024 characters
// with its terminator. On success RegGetValueW guarantees the terminator that the string
// constructor relies on.
std::optional<std::u16string> read_text(HKEY key, LPCWSTR name) {
    WCHAR buffer[1024];
    DWORD size = sizeof buffer;
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::u16string(buffer);
}

// A category without a key in the registry gives an empty list, not an error.
std::vector<DeviceDescription> registered(REFCLSID category) {
    std::vector<DeviceDescription> out;
    HKEY instances;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, category_key(category).c_str(), 0, KEY_READ, &instances) !=
        ERROR_SUCCESS)
        return out;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
        // The call overwrites the length with that of the name it found, so it has to be set again
        // on each turn. 256 leaves room for the longest key name, 255 characters, and its
        // terminator.
        DWORD length = 256;
        if (RegEnumKeyExW(instances, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY entry;
        // An entry that cannot be opened is skipped; the ones after it are still listed.
        if (RegOpenKeyExW(instances, name, 0, KEY_READ, &entry) != ERROR_SUCCESS)
            continue;
        DeviceDescription d;
        d.friendly_name = read_text(entry, u"FriendlyName");
        CLSID clsid;
        // With a missing or malformed CLSID the entry is still listed under its name, but its
        // moniker then has nothing to bind and answers E_FAIL.
        if (auto text = read_text(entry, u"CLSID");
            text && SUCCEEDED(CLSIDFromString(text->c_str(), &clsid)))
            d.clsid = clsid;
        RegCloseKey(entry);
        out.push_back(std::move(d));
    }
    RegCloseKey(instances);
    return out;
}

std::vector<DeviceDescription> devices_of(REFCLSID category) {
    {
        // The lock is held while the entries are copied, so the returned list does not change when
        // a test sets or clears entries later.
        std::lock_guard guard(test_entries().lock);
        auto it = test_entries().by_category.find(category);
        if (it != test_entries().by_category.end()) {
            std::vector<DeviceDescription> out;
            // Test entries carry no CLSID: their property bag has no "CLSID" value and binding
            // goes through the test's own function.
            for (const auto& e : it->second)
                out.push_back({e.friendly_name, std::nullopt, e.bind});
            return out;
        }
    }
    // The built-in compressors come first, and a filter found in both sources is listed twice.
    std::vector<DeviceDescription> out = builtin_compressors(category);
    for (auto& d : registered(category))
        out.push_back(std::move(d));
    return out;
}

class DeviceEnumerator final : public velm::com::Object<ICreateDevEnum> {
public:
    STDMETHODIMP CreateClassEnumerator(REFCLSID category, IEnumMoniker** ppEnumMoniker,
                                       DWORD) override {
        if (!ppEnumMoniker)
            return E_POINTER;
        *ppEnumMoniker = nullptr;
        std::vector<ComPtr<IMoniker>> monikers;
        for (auto& d : devices_of(category))
            monikers.push_back(make_device_moniker(std::move(d)));
        // S_FALSE passes SUCCEEDED, so a caller must test for S_OK or check the pointer, which is
        // null here.
        if (monikers.empty())
            return S_FALSE;
        *ppEnumMoniker = velm::com::make_enum_moniker(std::move(monikers)).detach();
        return S_OK;
    }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_ICreateDevEnum ? static_cast<ICreateDevEnum*>(this) : nullptr;
    }
};

} // namespace

namespace test {
void set_category_entries(REFCLSID category, std::vector<DeviceEntry> entries) {
    std::lock_guard guard(test_entries().lock);
    test_entries().by_category[category] = std::move(entries);
}
void clear_category_entries() {
    std::lock_guard guard(test_entries().lock);
    test_entries().by_category.clear();
}
} // namespace test

ICreateDevEnum* make_device_enumerator() {
    return new DeviceEnumerator;
}

} // namespace velm::dshow
