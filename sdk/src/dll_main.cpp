// The shared library's entry point. Its log options loader comes with its identity.
#include "identity/build_identity.h"

namespace {

BOOL DllMain(HINSTANCE instance, DWORD, LPVOID) {
    orvsdi::build::set_module_handle(instance);
    return TRUE;
}

} // namespace

VELM_DLL_ENTRY(DllMain)
