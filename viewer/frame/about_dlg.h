// CAboutDlg: the About box with the versions of the program, the SDK, the driver and the
// board's firmware.
#pragma once

#include <afxwin.h>

#include <ORVSDI.h>

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(ORVSDI_HGRABBER hGrabber);

    // "%d.%d.%d (build %d)" of the high and low words of version, then of build.
    static CString FormatVersion(DWORD version, DWORD build);
    // "%d.%d.%d.%d" of the four bytes, most significant first.
    static CString FormatRevision(DWORD revision);
    static CString FormatImageId(DWORD id);

protected:
    BOOL OnInitDialog() override;

private:
    ORVSDI_HGRABBER m_hGrabber;
};
