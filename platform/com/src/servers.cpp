// In-process servers: the module HKCR\CLSID\{clsid}\InprocServer32 names, loaded once and held
// until CoFreeUnusedLibraries finds it unused.
#include "runtime_internal.h"
#include "velm/com/runtime.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace velm::com {
namespace {

// Finds a class's server module through the registry, loads it and keeps one entry per module with
// its entry points. The table's reference keeps the module loaded between requests, so later
// lookups reuse the entry. Entries leave only through CoFreeUnusedLibraries, when the module
// itself agrees to be unloaded.
struct Server {
    HMODULE module; // one LoadLibrary reference
    LPFNGETCLASSOBJECT get_class_object;
    LPFNCANUNLOADNOW can_unload_now; // may be null: such a server stays
};

struct Servers {
    std::mutex lock;
    std::vector<Server> loaded;
};

// Never deleted, so the table outlives static destruction at exit.
Servers& servers() {
    static auto* s = new Servers;
    return *s;
}

// The default value of HKCR\CLSID\{clsid}\InprocServer32.
bool server_path(REFCLSID clsid, std::u16string* path) {
    WCHAR guid[CHARS_IN_GUID];
    StringFromGUID2(clsid, guid, CHARS_IN_GUID);
    std::u16string key = u"CLSID\\" + std::u16string(guid) + u"\\InprocServer32";
    WCHAR buffer[1024];
    // The size is in bytes, not characters. A path that does not fit makes the read fail, and the
    // class then counts as not registered.
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer,
                     &size) != ERROR_SUCCESS)
        return false;
    *path = buffer;
    return !path->empty();
}

// The loaded server of the module, loading it first when needed.
HRESULT server_of(const std::u16string& path, Server* out) {
    // Loading a module again returns the same handle and adds a reference. The table can therefore
    // compare handles, and two spellings of one path still share an entry.
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return HRESULT_FROM_WIN32(GetLastError());
    std::lock_guard guard(servers().lock);
    for (const Server& s : servers().loaded)
        if (s.module == module) {
            FreeLibrary(module); // the table holds its reference already
            *out = s;
            return S_OK;
        }
    auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    if (!get) {
        // Without its entry point the module cannot serve classes, so the reference just taken is
        // returned and nothing is stored.
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    auto can_unload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
    servers().loaded.push_back({module, get, can_unload});
    *out = servers().loaded.back();
    return S_OK;
}

} // namespace

HRESULT server_class_object(REFCLSID clsid, REFIID riid, void** ppv) {
    std::u16string path;
    if (!server_path(clsid, &path))
        return REGDB_E_CLASSNOTREG;
    Server server{};
    HRESULT hr = server_of(path, &server);
    // A load failure is passed on as it is. Since it differs from REGDB_E_CLASSNOTREG,
    // CoGetClassObject reports it and does not fall back to the system classes.
    return FAILED(hr) ? hr : server.get_class_object(clsid, riid, ppv);
}

namespace test {
size_t loaded_server_count() {
    std::lock_guard guard(servers().lock);
    return servers().loaded.size();
}
} // namespace test

} // namespace velm::com

void WINAPI CoFreeUnusedLibraries(void) {
    using namespace velm::com;
    std::vector<HMODULE> unused;
    {
        std::lock_guard guard(servers().lock);
        auto& list = servers().loaded;
        for (auto it = list.begin(); it != list.end();) {
            // A server without DllCanUnloadNow cannot say that it is idle, so it is kept, as is
            // one that answers anything but S_OK.
            if (it->can_unload_now && it->can_unload_now() == S_OK) {
                unused.push_back(it->module);
                // erase returns the following entry, so the loop advances by itself only in the
                // other branch.
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Modules are freed after the lock is released, because their unload code may call back into
    // the runtime.
    for (HMODULE module : unused)
        FreeLibrary(module);
}
