/* LoadLibrary, GetProcAddress, FreeLibrary, module names.
 *
 * A module's DllMain is the exported function VelmDllMain (see VELM_DLL_ENTRY): LoadLibrary calls
 * it with DLL_PROCESS_ATTACH when it brings the module into the process, and the FreeLibrary that
 * drops the last reference calls it with DLL_PROCESS_DETACH. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

/* The generic function type, so that casting it to the real type draws no warning. */
typedef void(WINAPI* FARPROC)(void);

/* Exports a module's DllMain under the name the loader looks for. */
#define VELM_DLL_ENTRY(dll_main)                                                                   \
    VELM_EXTERN_C VELM_API BOOL VelmDllMain(HINSTANCE hinst, DWORD reason, LPVOID reserved) {      \
        return dll_main(hinst, reason, reserved);                                                  \
    }

VELM_EXTERN_C_BEGIN

VELM_API HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
VELM_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
VELM_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
VELM_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
VELM_API HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
VELM_API BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);
VELM_API DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
VELM_API DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

VELM_EXTERN_C_END

#define LoadLibrary LoadLibraryW
#define GetModuleHandle GetModuleHandleW
#define GetModuleHandleEx GetModuleHandleExW
#define GetModuleFileName GetModuleFileNameW
