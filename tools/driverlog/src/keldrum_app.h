// The Keldrum application: runs the driver log settings dialog and ends with it.
#pragma once

#include <afxwin.h>

class CKeldrumApp : public CWinApp {
public:
    CKeldrumApp() = default;
    BOOL InitInstance() override;
};
