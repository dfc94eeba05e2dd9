// The crash dump: the unhandled-exception filter writes a minidump of the failing process to
// <local application data>\Bramel\Dump\<program>_YYYYMMDDhhmmss.dmp and lets the system's
// failure handling follow.
#include "app/velmora_app.h"

#include <dbghelp.h>
#include <shlobj.h>

#include <cwchar>

namespace {

// Computed at start-up, when the process is still sound.
WCHAR g_szDumpFolder[MAX_PATH];
WCHAR g_szProgramName[MAX_PATH];

// Keeps what follows the last slash or backslash and cuts it at its last dot:
// C:\app\viewer.old.exe gives viewer.old. A name without a dot stays whole.
void ComputeProgramName() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\' || *p == u'/')
            name = p + 1;
    size_t n = 0;
    for (; name[n] && n + 1 < MAX_PATH; ++n)
        g_szProgramName[n] = name[n];
    g_szProgramName[n] = 0;
    // Tests i before the decrement, so an empty name (n = 0) skips the loop instead of wrapping
    // round.
    for (size_t i = n; i-- > 0;)
        if (g_szProgramName[i] == u'.') {
            g_szProgramName[i] = 0;
            break;
        }
}

} // namespace

// Must run before WriteCrashDump can be called. If the folder lookup fails, g_szDumpFolder stays
// empty and no dump is written.
void PrepareCrashDump() {
    WCHAR local[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)))
        swprintf_s(g_szDumpFolder, u"%s\\Bramel\\Dump\\", local);
    ComputeProgramName();
}

LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* pExceptionInfo) {
    // Keeps a failed library load from raising a system error box; the former mode returns right
    // after.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    HMODULE hDbgHelp = LoadLibraryW(u"dbghelp.dll");
    SetErrorMode(oldMode);
    if (!hDbgHelp)
        return EXCEPTION_CONTINUE_SEARCH;
    auto pWrite =
        reinterpret_cast<MINIDUMPWRITEDUMP>(GetProcAddress(hDbgHelp, "MiniDumpWriteDump"));
    if (pWrite && g_szDumpFolder[0]) {
        // Creates missing parent folders too. The result is ignored, as CreateFileW fails if the
        // folder is not there.
        SHCreateDirectoryExW(nullptr, g_szDumpFolder, nullptr);
        SYSTEMTIME now;
        GetLocalTime(&now);
        WCHAR file[2 * MAX_PATH];
        swprintf_s(file, u"%s%s_%04d%02d%02d%02d%02d%02d.dmp", g_szDumpFolder, g_szProgramName,
                   int(now.wYear), int(now.wMonth), int(now.wDay), int(now.wHour), int(now.wMinute),
                   int(now.wSecond));
        HANDLE hFile = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile != INVALID_HANDLE_VALUE) {
            // The filter runs on the thread that failed, so the current thread ID is the one
            // pExceptionInfo belongs to.
            MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), pExceptionInfo, TRUE};
            pWrite(GetCurrentProcess(), GetCurrentProcessId(), hFile, MiniDumpNormal, &info,
                   nullptr, nullptr);
            CloseHandle(hFile);
        }
    }
    FreeLibrary(hDbgHelp);
    return EXCEPTION_CONTINUE_SEARCH;
}
