// Type libraries: loaded from the description a module exports, registered under
// HKCR\TypeLib\{LIBID}\<major>.<minor> and HKCR\Interface\{IID}.
#include "velm/com/object.h"
#include "velm/com/ptr.h"
#include "velm/com/typelib.h"

#include <ole2.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace velm::com {
namespace {

// StringFromGUID2 writes the braced, upper-case form and its terminator, so the array converts
// directly to a string. Every registry path here that holds a GUID gets it from this function,
// which keeps registering and unregistering on the same spelling.
std::u16string guid_text(REFGUID g) {
    WCHAR text[CHARS_IN_GUID];
    StringFromGUID2(g, text, CHARS_IN_GUID);
    return text;
}

// Lower-case hexadecimal without prefix or padding: 10 gives "a" and 0x409 gives "409". The digits
// are ASCII, so widening them char by char is exact.
std::u16string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Both version parts are hexadecimal, so version 1.10 is stored under "1.a". LoadTypeLibEx and
// UnRegisterTypeLib must both build the key here, or a library could be registered and never found
// again.
std::u16string version_key(REFGUID libid, WORD major, WORD minor) {
    return u"TypeLib\\" + guid_text(libid) + u"\\" + hex(major) + u"." + hex(minor);
}

std::u16string interface_key(REFGUID iid) {
    return u"Interface\\" + guid_text(iid);
}

// Creates the key if it is absent and writes one string value; a null name writes the key's
// default value. Returns the registry's own error code, which register_library uses to stop at the
// first failure.
LONG set_string(const std::u16string& key, LPCWSTR name, std::u16string_view value) {
    HKEY hkey;
    LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &hkey, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    // A string_view need not end in a terminator, and REG_SZ data should have one, so the text is
    // copied into a string first. The size below is in bytes and counts the terminator: "0" is
    // stored as 4 bytes.
    std::u16string data(value);
    rc = RegSetValueExW(hkey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        DWORD((data.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(hkey);
    return rc;
}

// Wraps a description that lives inside a loaded module. The object takes over the module handle
// given to it and frees it when the last reference goes, so nothing read through desc_ may be used
// after that.
class TypeLib final : public Object<ITypeLib> {
public:
    TypeLib(HMODULE module, const VELM_TYPELIB_DESC* desc) : module_(module), desc_(desc) {}
    ~TypeLib() override { FreeLibrary(module_); }

    // The reference points into the module, so it is good only while the caller still holds this
    // object.
    const VELM_TYPELIB_DESC& desc() const { return *desc_; }

    STDMETHODIMP_(UINT) GetTypeInfoCount() override { return desc_->type_count; }

    // The caller owns the returned structure and must hand it back to ReleaseTLibAttr, whose
    // delete matches the new here.
    STDMETHODIMP GetLibAttr(TLIBATTR** attr) override {
        if (!attr)
            return E_INVALIDARG;
        *attr = new TLIBATTR{desc_->libid, desc_->lcid, SYS_WIN64, desc_->major, desc_->minor, 0};
        return S_OK;
    }

    // Index -1 describes the library itself and 0 up to type_count - 1 its types; with two types,
    // index 2 is already not found. Each out pointer may be null when the caller does not want
    // that part, and the returned strings belong to the caller.
    STDMETHODIMP GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* help_context,
                                  BSTR* help_file) override {
        LPCOLESTR n, d;
        if (index == -1) {
            n = desc_->name;
            d = desc_->help;
        } else if (index >= 0 && UINT(index) < desc_->type_count) {
            // The sign is tested before the cast, so a negative index other than -1 cannot turn
            // into a large unsigned one.
            n = desc_->types[index].name;
            d = desc_->types[index].help;
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        if (name)
            *name = SysAllocString(n);
        if (doc)
            *doc = SysAllocString(d);
        if (help_context)
            *help_context = 0;
        if (help_file)
            *help_file = nullptr;
        return S_OK;
    }

    STDMETHODIMP_(void) ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_ITypeLib ? static_cast<ITypeLib*>(this) : nullptr;
    }

    HMODULE module_; // holds the description
    const VELM_TYPELIB_DESC* desc_;
};

// On success the new TypeLib holds the module and the caller owns its one reference. On failure
// *out is left untouched, which is why callers start from a null pointer.
HRESULT load(LPCOLESTR file, TypeLib** out) {
    HMODULE module = LoadLibraryW(file);
    if (!module)
        return TYPE_E_CANTLOADLIBRARY;
    auto describe = reinterpret_cast<LPFNVELMTYPELIB>(GetProcAddress(module, "VelmTypeLib"));
    const VELM_TYPELIB_DESC* desc = describe ? describe() : nullptr;
    if (!desc) {
        // No TypeLib exists yet to own the handle, so it has to be given back here.
        FreeLibrary(module);
        return TYPE_E_CANTLOADLIBRARY;
    }
    *out = new TypeLib(module, desc);
    return S_OK;
}

// Writes the version key first, then its FLAGS, HELPDIR and path entries, then one Interface entry
// per interface type. Each step runs only while rc is still ERROR_SUCCESS, so any registry error
// ends the work and comes back as TYPE_E_REGISTRYACCESS.
HRESULT register_library(const VELM_TYPELIB_DESC& d, const std::u16string& path) {
    const std::u16string key = version_key(d.libid, d.major, d.minor);
    const std::u16string dir = std::filesystem::path(path).parent_path().u16string();
    LONG rc = set_string(key, nullptr, d.help ? d.help : d.name);
    if (rc == ERROR_SUCCESS)
        rc = set_string(key + u"\\FLAGS", nullptr, u"0");
    if (rc == ERROR_SUCCESS)
        rc = set_string(key + u"\\HELPDIR", nullptr, dir);
    // The path sits below the locale: lcid 0x409 gives "...\409\win64". registered_path builds the
    // same name, so the two must change together.
    if (rc == ERROR_SUCCESS)
        rc = set_string(key + u"\\" + hex(d.lcid) + u"\\win64", nullptr, path);
    for (UINT i = 0; rc == ERROR_SUCCESS && i < d.type_count; ++i) {
        const VELM_TYPEINFO_DESC& t = d.types[i];
        if (t.kind != VELM_TKIND_INTERFACE)
            continue;
        // The interface's default value is its name; its TypeLib subkey leads back to the
        // library's GUID.
        rc = set_string(interface_key(t.guid), nullptr, t.name);
        if (rc == ERROR_SUCCESS)
            rc = set_string(interface_key(t.guid) + u"\\TypeLib", nullptr, guid_text(d.libid));
    }
    return rc == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

// The module path registered for the library version, or empty.
std::u16string registered_path(const std::u16string& key, LCID lcid) {
    WCHAR path[1024];
    // RegGetValueW takes the size in bytes, not characters. A value that does not fit in the
    // buffer fails the call and so reads as no path.
    DWORD size = sizeof path;
    const std::u16string sub = key + u"\\" + hex(lcid) + u"\\win64";
    if (RegGetValueW(HKEY_CLASSES_ROOT, sub.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path,
                     &size) != ERROR_SUCCESS)
        return {};
    return path;
}

} // namespace
} // namespace velm::com

using namespace velm::com;

// Any regkind except REGKIND_NONE also registers the library, under the path exactly as passed in.
// If registering fails the library is released and *pptlib stays null, so the caller gets either a
// usable object or nothing.
HRESULT WINAPI LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib) {
    if (!szFile || !pptlib)
        return E_INVALIDARG;
    *pptlib = nullptr;
    TypeLib* lib = nullptr;
    HRESULT hr = load(szFile, &lib);
    if (FAILED(hr))
        return hr;
    if (regkind != REGKIND_NONE) {
        hr = register_library(lib->desc(), szFile);
        if (FAILED(hr)) {
            lib->Release();
            return hr;
        }
    }
    *pptlib = lib;
    return S_OK;
}

// REGKIND_DEFAULT is not REGKIND_NONE, so this call writes to the registry as well.
HRESULT WINAPI LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
    return LoadTypeLibEx(szFile, REGKIND_DEFAULT, pptlib);
}

// The path must be read and the interface keys removed before the version key is deleted, because
// the path is stored below that key. If the module can no longer be loaded, the interface step is
// skipped and the version key is still removed.
HRESULT WINAPI UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                                 SYSKIND) {
    const std::u16string key = version_key(libID, wVerMajor, wVerMinor);
    HKEY hkey;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS)
        return TYPE_E_REGISTRYACCESS;
    RegCloseKey(hkey);
    // The interfaces come from the library the registration names.
    const std::u16string path = registered_path(key, lcid);
    TypeLib* lib = nullptr;
    if (!path.empty() && SUCCEEDED(load(path.c_str(), &lib))) {
        for (UINT i = 0; i < lib->desc().type_count; ++i)
            if (lib->desc().types[i].kind == VELM_TKIND_INTERFACE)
                RegDeleteTreeW(HKEY_CLASSES_ROOT, interface_key(lib->desc().types[i].guid).c_str());
        // This may unload the module, so it comes after the last use of desc().
        lib->Release();
    }
    RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    // The library's key goes with its last version.
    const std::u16string lib_key = u"TypeLib\\" + guid_text(libID);
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, lib_key.c_str(), 0, KEY_READ, &hkey) == ERROR_SUCCESS) {
        // Starts at 0 and receives the number of versions still registered. With 1.0 and 2.0
        // present, removing 1.0 leaves 1 and the library key stays.
        DWORD subkeys = 0;
        RegQueryInfoKeyW(hkey, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(hkey);
        if (subkeys == 0)
            RegDeleteTreeW(HKEY_CLASSES_ROOT, lib_key.c_str());
    }
    return S_OK;
}
