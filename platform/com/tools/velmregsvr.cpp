// velmregsvr [/u] [/s] module.so: registers an in-process server (DllRegisterServer) or, with /u,
// unregisters it (DllUnregisterServer). /s keeps it silent. Exit codes: 0 done, 1 bad arguments,
// 3 the module does not load, 4 it lacks the entry point, 5 the entry point failed.
#include <objbase.h>
#include <windows.h>

#include "velm/win32/text.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

enum Exit { kDone = 0, kUsage = 1, kLoad = 3, kEntry = 4, kFailed = 5 };

void usage() {
    std::fprintf(stderr, "usage: velmregsvr [/u] [/s] module.so\n"
                         "  /u  unregister (DllUnregisterServer) instead of register\n"
                         "  /s  silent: no messages\n");
}

// "/u", "-U", ...: one letter after a slash or dash (module paths may start with a slash).
char switch_letter(const char* arg) {
    return (arg[0] == '/' || arg[0] == '-') && arg[1] && !arg[2] ? char(tolower(arg[1])) : 0;
}

} // namespace

int main(int argc, char** argv) {
    bool unregister = false, silent = false;
    const char* module_name = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char letter = switch_letter(argv[i]);
        if (letter == 'u')
            unregister = true;
        else if (letter == 's')
            silent = true;
        else if (!letter && !module_name)
            module_name = argv[i];
        else
            return usage(), kUsage;
    }
    if (!module_name)
        return usage(), kUsage;

    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    CoInitialize(nullptr);
    HMODULE module = LoadLibraryW(velm::win32::to_utf16(module_name).c_str());
    if (!module) {
        if (!silent)
            std::fprintf(stderr, "velmregsvr: %s could not be loaded (error %u)\n", module_name,
                         unsigned(GetLastError()));
        return kLoad;
    }
    auto call = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, entry));
    if (!call) {
        if (!silent)
            std::fprintf(stderr, "velmregsvr: %s has no entry point %s\n", module_name, entry);
        FreeLibrary(module);
        return kEntry;
    }
    HRESULT hr = call();
    FreeLibrary(module);
    CoUninitialize();
    if (FAILED(hr)) {
        if (!silent)
            std::fprintf(stderr, "velmregsvr: %s in %s failed: 0x%08X\n", entry, module_name,
                         unsigned(hr));
        return kFailed;
    }
    if (!silent)
        std::printf("%s in %s succeeded.\n", entry, module_name);
    return kDone;
}
