// LoadLibrary and friends on dlopen. An HMODULE is the address the module is mapped at. The
// table counts the references LoadLibrary and GetModuleHandleEx hand out; the module's
// VelmDllMain runs when LoadLibrary maps it and when the last reference goes.
#include "modules_internal.h"

#include "velm/win32/text.h"

#include "debugapi.h"
#include "handleapi.h"
#include "libloaderapi.h"

#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <unistd.h>

namespace velm::win32 {
namespace {

namespace fs = std::filesystem;

using DllEntry = BOOL (*)(HMODULE, DWORD, LPVOID);

struct LoadedModule {
    void* handle; // one dlopen reference held for all of ours
    DWORD references;
    DllEntry entry; // set when the attach hook ran, so the detach hook runs too
};

struct ModuleTable {
    std::recursive_mutex lock; // a module's hook may load or free other modules
    std::map<uintptr_t, LoadedModule> loaded;
    // Modules this table detached that stayed mapped: loading one again is a new load.
    std::set<uintptr_t> detached;
};

ModuleTable& table() {
    static auto* t = new ModuleTable;
    return *t;
}

HMODULE as_module(uintptr_t base) {
    return reinterpret_cast<HMODULE>(base);
}

uintptr_t base_of_address(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fbase ? reinterpret_cast<uintptr_t>(info.dli_fbase)
                                                    : 0;
}

uintptr_t base_of_handle(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return 0;
    return base_of_address(map->l_ld);
}

// A dlopen reference to a mapped module, without loading anything.
void* reference_mapped(const MappedModule& module) {
    return dlopen(module.is_program ? nullptr : module.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

// The exported symbol `name` of the module itself (not of a library it depends on).
void* own_symbol(void* handle, uintptr_t base, const char* name) {
    void* symbol = dlsym(handle, name);
    return symbol && base_of_address(symbol) == base ? symbol : nullptr;
}

struct Opened {
    void* handle = nullptr;
    bool was_mapped = false;
    std::string error; // dlerror's text when the file did not load
};

Opened open_candidate(const fs::path& file) {
    Opened opened;
    if (void* existing = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        opened.was_mapped = true;
        dlclose(existing);
    }
    opened.handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!opened.handle)
        if (const char* text = dlerror())
            opened.error = text;
    return opened;
}

// The error Windows gives where the loader said `text`: a missing file or dependency, a missing
// symbol, or a file that is no module of this machine.
DWORD load_error(std::string_view text) {
    if (text.find("undefined symbol") != text.npos)
        return ERROR_PROC_NOT_FOUND;
    if (text.find("Permission denied") != text.npos)
        return ERROR_ACCESS_DENIED;
    for (std::string_view bad_format :
         {"invalid ELF header", "file too short", "wrong ELF class", "ELF load command", "ELF file",
          "cannot dynamically load", "only ET_DYN and ET_EXEC"})
        if (text.find(bad_format) != text.npos)
            return ERROR_BAD_EXE_FORMAT;
    return ERROR_MOD_NOT_FOUND;
}

// Whether dlopen's `text` says that `file` itself is not there (rather than a dependency, a
// symbol or the file's format).
bool file_missing(const fs::path& file, std::string_view text) {
    return text.starts_with(file.string() + ": cannot open shared object file: No such file");
}

// Tells the debugger why the module did not load, and sets the error Windows gives.
HMODULE load_failed(std::u16string_view name, const std::string& text) {
    const DWORD error = load_error(text);
    const std::u16string line =
        u"LoadLibrary(\"" + std::u16string(name) + u"\"): " + to_utf16(text) + u"\n";
    OutputDebugStringW(line.c_str());
    SetLastError(error);
    return nullptr;
}

HMODULE load(std::u16string_view name) {
    Opened opened;
    // The first file found that did not load says why; else the first file tried.
    std::string failure;
    bool found = false;
    for (const auto& file : module_candidates(name)) {
        if ((opened = open_candidate(file)).handle)
            break;
        const bool here = !file_missing(file, opened.error);
        if (failure.empty() || (here && !found))
            failure = opened.error;
        found = found || here;
    }
    if (!opened.handle)
        return load_failed(name, failure);
    uintptr_t base = base_of_handle(opened.handle);
    if (!base) {
        dlclose(opened.handle);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto& t = table();
    std::lock_guard lock(t.lock);
    if (auto it = t.loaded.find(base); it != t.loaded.end()) {
        ++it->second.references;
        dlclose(opened.handle);
        return as_module(base);
    }
    bool new_load = !opened.was_mapped || t.detached.erase(base) > 0;
    auto entry = new_load
                     ? reinterpret_cast<DllEntry>(own_symbol(opened.handle, base, "VelmDllMain"))
                     : nullptr;
    t.loaded[base] = LoadedModule{opened.handle, 1, entry};
    if (entry && !entry(as_module(base), DLL_PROCESS_ATTACH, nullptr)) {
        t.loaded.erase(base);
        t.detached.insert(base);
        dlclose(opened.handle);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return as_module(base);
}

// A reference counted by the table for a module that is already mapped.
void add_reference(const MappedModule& module) {
    auto& t = table();
    std::lock_guard lock(t.lock);
    if (auto it = t.loaded.find(module.base); it != t.loaded.end()) {
        ++it->second.references;
        return;
    }
    if (void* handle = reference_mapped(module))
        t.loaded[module.base] = LoadedModule{handle, 1, nullptr};
}

std::optional<MappedModule> module_named(LPCWSTR name) {
    if (!name)
        return mapped_module_at(0);
    for (auto& module : mapped_modules())
        if (module_name_matches(wview(name), module.path))
            return module;
    return std::nullopt;
}

template <class C> DWORD copy_truncated(std::basic_string_view<C> text, C* buffer, DWORD size) {
    if (size == 0 || !buffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() < size) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return DWORD(text.size());
    }
    std::copy(text.begin(), text.begin() + (size - 1), buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

std::optional<std::string> module_file_name(HMODULE module) {
    auto mapped = mapped_module_at(reinterpret_cast<uintptr_t>(module));
    if (!mapped) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return std::nullopt;
    }
    return mapped->path.string();
}

} // namespace
} // namespace velm::win32

using namespace velm::win32;

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!*lpLibFileName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return load(wview(lpLibFileName));
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName)
        return LoadLibraryW(nullptr);
    return LoadLibraryW(to_utf16(lpLibFileName).c_str());
}

// Modules mapped by the program's own loading are never unloaded here, as on Windows.
BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    uintptr_t base = reinterpret_cast<uintptr_t>(hLibModule);
    auto& t = table();
    std::lock_guard lock(t.lock);
    auto it = t.loaded.find(base);
    if (it == t.loaded.end()) {
        if (base && mapped_module_at(base))
            return TRUE;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (--it->second.references > 0)
        return TRUE;
    LoadedModule module = it->second;
    t.loaded.erase(it);
    if (module.entry) {
        module.entry(hLibModule, DLL_PROCESS_DETACH, nullptr);
        t.detached.insert(base);
    }
    dlclose(module.handle);
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) { // ordinals are not exported here
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto module = mapped_module_at(reinterpret_cast<uintptr_t>(hModule));
    void* handle = module ? reference_mapped(*module) : nullptr;
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* symbol = own_symbol(handle, module->base, lpProcName);
    dlclose(handle);
    if (!symbol)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    auto module = module_named(lpModuleName);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return as_module(module->base);
}

BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
    constexpr DWORD kKnown = GET_MODULE_HANDLE_EX_FLAG_PIN |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    constexpr DWORD kPinAndUnchanged =
        GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (phModule)
        *phModule = nullptr;
    if (!phModule || (dwFlags & ~kKnown) || (dwFlags & kPinAndUnchanged) == kPinAndUnchanged) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<MappedModule> module;
    if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS))
        module = module_named(lpModuleName);
    else if (uintptr_t base = base_of_address(lpModuleName))
        module = mapped_module_at(base);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (!(dwFlags & kPinAndUnchanged))
        add_reference(*module);
    *phModule = as_module(module->base);
    return TRUE;
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    auto name = module_file_name(hModule);
    if (!name)
        return 0;
    std::u16string wide = to_utf16(*name);
    return copy_truncated(std::u16string_view(wide), lpFilename, nSize);
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    auto name = module_file_name(hModule);
    if (!name)
        return 0;
    return copy_truncated(std::string_view(*name), lpFilename, nSize);
}
