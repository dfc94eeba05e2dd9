// CVelmoraApp: the application object. It opens COM, names the registry key of the profile and
// makes the main window.
#pragma once

#include <afxwin.h>
#include <errhandlingapi.h>

class CVelmoraApp : public CWinApp {
public:
    CVelmoraApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()
};

// The unhandled-exception filter the application installs: a minidump of the failing process.
LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* pExceptionInfo);
// Finds the dump folder and the program's name while the process is sound.
void PrepareCrashDump();
