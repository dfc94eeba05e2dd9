// The main window's place in the profile: section "FloatingWindows", value "CMainFrame".
#include "frame/main_frame.h"

namespace {

constexpr LPCTSTR kSection = u"FloatingWindows";

// Widens the runtime class name one character at a time, so a renamed class reads and writes a
// different profile value.
CString PlacementEntry(const CObject& object) {
    CString entry;
    for (LPCSTR p = object.GetRuntimeClass()->m_lpszClassName; *p; ++p)
        entry += WCHAR(*p);
    return entry;
}

} // namespace

void CMainFrame::RestorePlacement() {
    LPBYTE data = nullptr;
    UINT bytes = 0;
    if (!AfxGetApp()->GetProfileBinary(kSection, PlacementEntry(*this), &data, &bytes))
        return;
    // A stored value shorter than the structure is ignored and the window keeps its place, but the
    // array still has to be freed below.
    if (bytes >= sizeof(WINDOWPLACEMENT)) {
        WINDOWPLACEMENT stored;
        memcpy(&stored, data, sizeof(stored));
        CRect window;
        GetWindowRect(&window);
        CRect rect = MovedToStoredPosition(window, stored.rcNormalPosition);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &monitor);
        const CRect work(monitor.rcWork);
        // With a work area from 0 to 1920 and a width of 800, a left of 1500 becomes min(1500,
        // 1120) = 1120. For a window wider than the area the outer max wins, so its left edge
        // stays in view.
        const int left = std::max(work.left, std::min(rect.left, work.right - rect.Width()));
        const int top = std::max(work.top, std::min(rect.top, work.bottom - rect.Height()));
        rect.OffsetRect(left - rect.left, top - rect.top);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        GetWindowPlacement(&placement);
        placement.rcNormalPosition = rect;
        // SetWindowPlacement also applies the show state; SW_HIDE keeps the window from appearing
        // while OnCreate still runs.
        placement.showCmd = SW_HIDE;
        SetWindowPlacement(&placement);
    }
    delete[] data;
}

void CMainFrame::SavePlacement() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (GetWindowPlacement(&placement))
        AfxGetApp()->WriteProfileBinary(kSection, PlacementEntry(*this),
                                        reinterpret_cast<LPBYTE>(&placement), sizeof(placement));
}
