// The module the module-loading tests load. Its attach hook reports through the debugger
// output and fails when VELM_TEST_MODULE_ATTACH is "fail".
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

HMODULE g_self;

BOOL WINAPI TestDllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_self = instance;
        OutputDebugStringA("attach\n");
        const char* mode = getenv("VELM_TEST_MODULE_ATTACH");
        return !(mode && strcmp(mode, "fail") == 0);
    }
    if (reason == DLL_PROCESS_DETACH)
        OutputDebugStringA("detach\n");
    return TRUE;
}

} // namespace

VELM_DLL_ENTRY(TestDllMain)

extern "C" VELM_API int velm_test_add(int a, int b) { return a + b; }
extern "C" VELM_API HMODULE velm_test_module_handle() { return g_self; }
