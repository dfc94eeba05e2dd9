// The shared library's module-global state: the log options loader, constructed when the library
// is loaded and destroyed when it is unloaded, and the entry point.
#include "identity/build_identity.h"
#include "core/static_init.h"

namespace {

orvsdi::CStaticInit g_static_init;

BOOL DllMain(HINSTANCE instance, DWORD, LPVOID) {
    orvsdi::build::set_module_handle(instance);
    return TRUE;
}

} // namespace

VELM_DLL_ENTRY(DllMain)
