// The saving thread's messages to the main window: progress, done, and running out of memory.
#include "capture/capture_resource.h"
#include "capture/flushing_dlg.h"
#include "frame/main_frame.h"

#include <afxcmn.h>

#include <cstdio>

namespace {

// The application's main window while it is a flushing dialog with a window.
CFlushingDlg* RunningFlushingDlg() {
    // FlushCaptureQueue makes its dialog the application's main window before DoModal has created
    // the window, hence the handle check. At other times the cast yields null.
    CWinApp* app = AfxGetApp();
    auto* dlg = app ? dynamic_cast<CFlushingDlg*>(app->m_pMainWnd) : nullptr;
    return dlg && dlg->GetSafeHwnd() ? dlg : nullptr;
}

constexpr DWORDLONG kMB = 1 << 20;

void WriteMemoryReport(const MEMORYSTATUSEX& s) {
    char text[512];
    // Sizes are divided before they are narrowed to int: 8589934592 bytes become 8192, while the
    // byte count itself would not fit.
    const int n = snprintf(
        text, sizeof(text),
        "Memory status:\r\nMemoryLoad=%i\r\n\t\t\t\t\t\t TotalPhys=%i MB\r\nAvailPhys=%i MB\r\n"
        "TotalPageFile=%i MB\r\nAvailPageFile=%i MB\r\n\t\t\t\t\t\t TotalVirtual=%i MB\r\n"
        "AvailVirtual=%i MB\r\nAvailExtendedVirtual=%i MB",
        int(s.dwMemoryLoad), int(s.ullTotalPhys / kMB), int(s.ullAvailPhys / kMB),
        int(s.ullTotalPageFile / kMB), int(s.ullAvailPageFile / kMB), int(s.ullTotalVirtual / kMB),
        int(s.ullAvailVirtual / kMB), int(s.ullAvailExtendedVirtual / kMB));
    velm::win32::UniqueHandle file(
        CreateFileW(u"c:\\sdi_mem_err.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    // snprintf returns the length the full text needs, even when it was cut. A result of 600 is
    // therefore limited to 511, the characters really in the buffer without the closing zero.
    if (file && n > 0) // a report that cannot be written is left out
        WriteFile(file.get(), text, DWORD(std::min<int>(n, sizeof(text) - 1)), &written, nullptr);
}

} // namespace

// The flushing dialog goes before the capture panel, and both use the same control id. Null when
// neither has a window, which the handlers below take as nothing to update.
CWnd* CMainFrame::SavingProgressBar() {
    if (CFlushingDlg* dlg = RunningFlushingDlg())
        return dlg->GetDlgItem(IDC_SAVING_PROGRESS);
    return m_CaptureSettingsDlg.GetSafeHwnd() ? m_CaptureSettingsDlg.GetDlgItem(IDC_SAVING_PROGRESS)
                                              : nullptr;
}

LRESULT CMainFrame::OnSavingRange(WPARAM wParam, LPARAM) {
    if (CWnd* bar = SavingProgressBar())
        bar->SendMessage(PBM_SETRANGE32, 0, LPARAM(wParam));
    return 0;
}

LRESULT CMainFrame::OnSavingProgress(WPARAM wParam, LPARAM) {
    if (CWnd* bar = SavingProgressBar()) {
        // FALSE asks for the upper limit. The message carries the records still queued, so the bar
        // shows the difference: with a top of 20 and 5 remaining it stands at 15.
        const int top = int(bar->SendMessage(PBM_GETRANGE, FALSE));
        bar->SendMessage(PBM_SETPOS, WPARAM(top - int(wParam)));
    }
    return 0;
}

LRESULT CMainFrame::OnSavingDone(WPARAM wParam, LPARAM) {
    m_CaptureSettingsDlg.SetSavingMode(TRUE);
    // Ending the dialog lets DoModal in FlushCaptureQueue return, which then puts the real main
    // window back.
    if (CFlushingDlg* dlg = RunningFlushingDlg())
        dlg->EndDialog(1);
    if (wParam) {
        CString text;
        text.Format(u"%d frames could not be written.", int(wParam));
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    return 0;
}

LRESULT CMainFrame::OnOutOfMemory(WPARAM wParam, LPARAM lParam) {
    return ShowMemoryError(wParam, lParam);
}

LRESULT CMainFrame::ShowMemoryError(WPARAM nFrames, LPARAM nBytes) {
    MEMORYSTATUSEX status{};
    // The call fails unless the size is filled in first; the report would then show only zeros.
    status.dwLength = sizeof(status);
    GlobalMemoryStatusEx(&status);
    WriteMemoryReport(status);
    CString format, text;
    format.LoadString(IDS_OUT_OF_MEMORY);
    // The string resource must take two integers in this order: frames, then whole megabytes.
    // 52428800 bytes are shown as 50.
    text.Format(format, int(nFrames), int(DWORDLONG(nBytes) / kMB));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}
