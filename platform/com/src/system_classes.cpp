// The system's classes: the media layer's filter graph, capture graph builder, device enumerator
// and filters are the platform's own, as a Windows system's classes are, and are found in every
// process without a registration in its VELMORA_HOME. A process that asks for a class neither it
// nor the registry serves loads the media layer's module once, from beside this runtime (the
// platform's library directory) or wherever the loader finds it; loading it enters its classes in
// the process's built-in table, as linking it does.
#include "runtime_internal.h"

#include <windows.h>

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace velm::com {
namespace {

constexpr char16_t kSystemModule[] = u"libvelmdshow.so";

std::u16string beside_runtime() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&beside_runtime), &info) || !info.dli_fname)
        return {};
    return (std::filesystem::path(info.dli_fname).parent_path() / std::u16string(kSystemModule))
        .u16string();
}

// Once per process: the module stays, as a system module does once a process has it.
bool system_module_loaded() {
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        const std::u16string beside = beside_runtime();
        HMODULE module = beside.empty() ? nullptr : LoadLibraryW(beside.c_str());
        if (!module)
            module = LoadLibraryW(kSystemModule);
        loaded = module != nullptr;
    });
    return loaded;
}

} // namespace

HRESULT system_class_object(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!system_module_loaded())
        return REGDB_E_CLASSNOTREG;
    return process_class_object(clsid, riid, ppv);
}

} // namespace velm::com
