// The module's entry point. The SDK compiled in opens its log through its identity's static
// init.
#include "module.h"

#include "identity/build_identity.h"

#include <atomic>

namespace {

std::atomic<HMODULE> g_hModule{nullptr};

BOOL DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_hModule = hInstance;
        orvsdi::build::set_module_handle(hInstance);
        OutputDebugStringW(u"DllMain");
        OutputDebugStringW(u"DLL_PROCESS_ATTACH");
    } else if (reason == DLL_PROCESS_DETACH) {
        OutputDebugStringW(u"DllMain");
        OutputDebugStringW(u"DLL_PROCESS_DETACH");
    }
    return TRUE;
}

} // namespace

VELM_DLL_ENTRY(DllMain)

// Before the entry point ran (the parts linked into a program): the module holding this code.
HMODULE GetRecorderModuleHandle() {
    if (HMODULE module = g_hModule.load())
        return module;
    return orvsdi::build::module_handle();
}

DWORD GetRecorderLogTag() {
    return orvsdi::build::log_handle();
}
