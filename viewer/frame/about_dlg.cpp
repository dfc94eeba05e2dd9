/*
 * Fills the About box once, as it opens. The program's version is read from its own executable,
 * while the library, driver and firmware numbers come from a single query on the grabber handle
 * given at construction. Static functions turn the packed numbers into text and need no dialog, so
 * the version lookup outside the class uses them as well.
 */
#include "frame/about_dlg.h"

#include "resource.h"

#include <vector>

namespace {

// The product version of the program's own version resource, 0.0.0 (build 0) without one.
CString ApplicationVersion() {
    WCHAR path[4096];
    const DWORD n = GetModuleFileNameW(nullptr, path, 4096);
    DWORD handle = 0;
    // A path that did not fit returns the full 4096 and counts as a failure, like 0. A size of 0
    // then skips the queries below.
    const DWORD size = n && n < 4096 ? GetFileVersionInfoSizeW(path, &handle) : 0;
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    // The query returns a pointer into block, so info may only be read while block exists.
    if (size && GetFileVersionInfoW(path, handle, size, block.data()) &&
        VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&info), &len) && info &&
        len >= sizeof(VS_FIXEDFILEINFO))
        return CAboutDlg::FormatVersion(info->dwProductVersionMS, info->dwProductVersionLS);
    return CAboutDlg::FormatVersion(0, 0);
}

} // namespace

CAboutDlg::CAboutDlg(ORVSDI_HGRABBER hGrabber) : CDialog(IDD_ABOUTBOX), m_hGrabber(hGrabber) {}

CString CAboutDlg::FormatVersion(DWORD version, DWORD build) {
    CString text;
    // Version 0x00020003 with build 0x00010007 reads "2.3.1 (build 7)".
    text.Format(u"%d.%d.%d (build %d)", int(HIWORD(version)), int(LOWORD(version)),
                int(HIWORD(build)), int(LOWORD(build)));
    return text;
}

CString CAboutDlg::FormatRevision(DWORD revision) {
    CString text;
    text.Format(u"%d.%d.%d.%d", int(revision >> 24), int((revision >> 16) & 0xFF),
                int((revision >> 8) & 0xFF), int(revision & 0xFF));
    return text;
}

// The two named ids are decimal, but others are shown in hexadecimal: 26 becomes "1A".
CString CAboutDlg::FormatImageId(DWORD id) {
    if (id == 10)
        return CString(u"Application");
    if (id == 15)
        return CString(u"Factory");
    CString text;
    text.Format(u"%X", id);
    return text;
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Whatever the query leaves unset is shown from these zeros, such as 0.0.0 (build 0).
    DWORD sdk = 0, sdkBuild = 0, driver = 0, driverBuild = 0, revision = 0, image = 0;
    ORVSDI_GetVersions(m_hGrabber, &sdk, &sdkBuild, &driver, &driverBuild, &revision, &image);
    SetDlgItemText(IDC_APP_VERSION, ApplicationVersion());
    SetDlgItemText(IDC_LIBRARY_VERSION, FormatVersion(sdk, sdkBuild));
    SetDlgItemText(IDC_DRIVER_VERSION, FormatVersion(driver, driverBuild));
    SetDlgItemText(IDC_FIRMWARE_REVISION, FormatRevision(revision));
    SetDlgItemText(IDC_FIRMWARE_IMAGE, FormatImageId(image));
    return TRUE;
}
