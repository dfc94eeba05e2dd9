/* The visible half of the windowing calls: showing, placing and painting windows, input state,
 * monitors and system metrics. Windows themselves are the win32 layer's; these calls act on the
 * widgets the GUI layer puts behind them. */
#pragma once

#include "winuser.h"

/* Declares the win32 calls, records and constants for windows the user can see. Placement goes
   through SetWindowPos, singly or as a deferred batch, and ClientToScreen and its relatives
   translate between the two coordinate systems. Painting is two-step: InvalidateRect or
   RedrawWindow marks an area, then WM_PAINT's handler draws between BeginPaint and EndPaint.
   Several records carry their own size or a mask which the caller fills in before the call. The
   end includes the resource, menu, dialog and shell headers, so this one header brings them all. */
VELM_DECLARE_HANDLE(HDC);
VELM_DECLARE_HANDLE(HMONITOR);
VELM_DECLARE_HANDLE(HRGN);
VELM_DECLARE_HANDLE(HDWP);
VELM_DECLARE_HANDLE(HDROP);

/* WM_NOTIFY's header: every notification record starts with it. */
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    /* Codes are defined per control class, so the sender should be known, from hwndFrom or idFrom,
       before the header is cast to a larger record. */
    UINT code;
} NMHDR, *LPNMHDR;

typedef struct tagSCROLLINFO {
    /* Set to the structure's size before a call, in either direction; fMask then selects by SIF_
       bits which of the other fields are read or filled. */
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    /* A page shortens the reachable positions: the last one is nMax - nPage + 1, so a range of 0
       to 99 with a page of 10 stops at 90. */
    UINT nPage;
    int nPos;
    /* The position during a thumb drag in full 32 bits, where the scroll message itself has room
       for just 16. */
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    /* Nonzero when the background still has to be erased, which is then up to the code that
       paints. */
    BOOL fErase;
    /* The area to paint, in client coordinates; drawing outside it is clipped away. */
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagWINDOWPLACEMENT {
    /* Must hold the structure's size before the placement calls are made. */
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    /* The rectangle of the restored window, kept while it is minimized or maximized, so saving
       this preserves the user's chosen size where GetWindowRect would not. */
    RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;

/* Arrives through WM_GETMINMAXINFO already filled with defaults; a handler overwrites just the
   limits it wants to change. */
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    /* SWP_ bits. With SWP_NOMOVE or SWP_NOSIZE set, x and y or cx and cy carry no meaning and must
       not be taken for the window's new geometry. */
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagMONITORINFO {
    /* Set to the structure's size before GetMonitorInfoW. */
    DWORD cbSize;
    RECT rcMonitor;
    /* The monitor without the space that taskbars and docked bars take. Both rectangles are in
       virtual-screen coordinates, which are negative to the left of or above the primary monitor. */
    RECT rcWork;
    DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

/* ShowWindow commands. */
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
/* Same number as SW_SHOWNORMAL, as SW_MAXIMIZE is the same as SW_SHOWMAXIMIZED; a switch with both
   names of a pair does not compile. */
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

/* WM_SHOWWINDOW's lParam. */
#define SW_PARENTCLOSING 1
/* These reuse numbers of the ShowWindow commands: 2 is SW_SHOWMINIMIZED there. An lParam of 0
   means a ShowWindow call caused the message. */
#define SW_OTHERZOOM 2
#define SW_PARENTOPENING 3
#define SW_OTHERUNZOOM 4

/* WM_SIZE's wParam. */
#define SIZE_RESTORED 0
/* Not the SW_ numbers: minimized is 1 here but 2 for ShowWindow, and maximized is 2 here but 3
   there. */
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

/* SetWindowPos. */
#define SWP_NOSIZE 0x0001
/* The SWP_NO bits switch things off, so flags of 0 move, resize, restack and activate the window.
   Resizing alone takes SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE = 0x16. */
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
/* Needed after a style change that alters the frame, since the client area is otherwise not worked
   out again. */
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200

/* Window placement flags. */
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002

/* RedrawWindow. */
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
/* Paints before the call returns, where RDW_INVALIDATE alone leaves the area for a later WM_PAINT.
   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW = 0x105 erases and repaints at once. */
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

/* Monitors. */
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001

/* GetSystemMetrics. */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CYMENU 15
/* The client area of a maximized window on the primary monitor, so smaller than SM_CXSCREEN by
   SM_CYSCREEN. */
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
/* The left edge of all monitors together, which need not be 0. With an edge of -1920 and an
   SM_CXVIRTUALSCREEN of 3840, the right edge is at 1920, not 3840. */
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CMONITORS 80
#define SM_CXPADDEDBORDER 92
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME

/* Key state bits of mouse messages' wParam, and virtual keys. */
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
/* One wheel notch. Finer devices report fractions, so add the deltas up: three of 40 make one
   step, while dividing each by 120 gives 0 every time. */
#define WHEEL_DELTA 120
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
/* The Alt key. */
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
/* Page Up; VK_NEXT is Page Down. */
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
/* The keypad digits are consecutive, so digit d is VK_NUMPAD0 + d: 7 is 0x67. The digits of the
   main keyboard have other codes, their characters' own, such as 0x37 for 7. */
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
/* Function keys are consecutive: key n is VK_F1 + n - 1, which makes F10 0x70 + 9 = 0x79. */
#define VK_F1 0x70
#define VK_F10 0x79
#define VK_OEM_PLUS 0xBB
#define VK_OEM_MINUS 0xBD

/* MAKELONG gives a signed LONG. Without the DWORD cast a high word of 0x8000 or more would be
   sign-extended, filling the upper half of a 64-bit LPARAM with ones. */
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
/* The cast to short restores the sign: x = -5 is packed as 0xFFFB, which LOWORD alone would read
   as 65531. Such values occur left of the primary monitor and while the mouse is captured. */
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

VELM_EXTERN_C_BEGIN

VELM_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
VELM_API BOOL WINAPI IsWindowVisible(HWND hWnd);
VELM_API BOOL WINAPI IsIconic(HWND hWnd);
VELM_API BOOL WINAPI IsZoomed(HWND hWnd);
/* Returns whether the window was disabled before, not whether the call succeeded. */
VELM_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
VELM_API BOOL WINAPI IsWindowEnabled(HWND hWnd);

VELM_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
/* The top left is (0, 0), so right and bottom are the width and height; GetWindowRect gives screen
   coordinates instead. */
VELM_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
/* Takes a size, not the far corner: the rectangle (10, 20, 110, 70) is passed as 10, 20, 100, 50. */
VELM_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
VELM_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                  UINT uFlags);
VELM_API BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
VELM_API BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
/* A null window stands for the screen. A RECT can be passed as two points with cPoints 2. The
   result packs the shift in x and y, so 0 can also mean that the origins coincide. */
VELM_API int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
/* Turns a wanted client rectangle into the window rectangle around it. Left and top usually become
   negative, so take the window's size from right - left and bottom - top. */
VELM_API BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
VELM_API BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
VELM_API BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);
VELM_API HWND WINAPI WindowFromPoint(POINT Point);

VELM_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
VELM_API BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
/* Sends WM_PAINT straight to the window procedure when an area is marked, so the painting code
   runs inside this call. */
VELM_API BOOL WINAPI UpdateWindow(HWND hWnd);
VELM_API BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
VELM_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
/* Pairs with BeginPaint and takes the same record; the HDC must not be used afterwards. */
VELM_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

VELM_API HWND WINAPI SetFocus(HWND hWnd);
VELM_API HWND WINAPI GetFocus(void);
/* The top-level window the user works in; setting it raises the window. */
VELM_API HWND WINAPI SetActiveWindow(HWND hWnd);
VELM_API HWND WINAPI GetActiveWindow(void);
/* The active window: every window here belongs to this process. */
VELM_API HWND WINAPI GetForegroundWindow(void);
/* Mouse messages keep going to this window while the pointer is outside it, until ReleaseCapture
   or another window takes the capture. */
VELM_API HWND WINAPI SetCapture(HWND hWnd);
VELM_API BOOL WINAPI ReleaseCapture(void);
VELM_API HWND WINAPI GetCapture(void);

VELM_API BOOL WINAPI GetCaretPos(LPPOINT lpPoint);

/* Moves several windows at once: EndDeferWindowPos places them all, then notifies each. A stale
 * window fails DeferWindowPos, which then frees the record and returns NULL. */
VELM_API HDWP WINAPI BeginDeferWindowPos(int nNumWindows);
/* The handle returned replaces the one passed in, so a loop must store it each time. After NULL
   the batch is gone, and EndDeferWindowPos must not be called. */
VELM_API HDWP WINAPI DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y,
                                    int cx, int cy, UINT uFlags);
VELM_API BOOL WINAPI EndDeferWindowPos(HDWP hWinPosInfo);

/* dwFlags decides the answer when no monitor is touched; with MONITOR_DEFAULTTONULL the result can
   be null and needs a check. */
VELM_API HMONITOR WINAPI MonitorFromRect(LPCRECT lprc, DWORD dwFlags);
VELM_API HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags);
VELM_API HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags);
VELM_API BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi);
VELM_API int WINAPI GetSystemMetrics(int nIndex);

/* Fixed system colours, the same on every desktop; the brushes are shared, never deleted. */
VELM_API DWORD WINAPI GetSysColor(int nIndex);
VELM_API HBRUSH WINAPI GetSysColorBrush(int nIndex);

/* Scroll bars of windows with WS_HSCROLL or WS_VSCROLL: 32-bit positions. */
VELM_API int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
VELM_API BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
/* Returns the previous position, so 0 does not by itself mean failure. */
VELM_API int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
VELM_API int WINAPI GetScrollPos(HWND hWnd, int nBar);
VELM_API BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
VELM_API BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
VELM_API BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);

/* The current cursor (LoadCursorW's) shows over every window until the next SetCursor; NULL
 * hides it. */
VELM_API HCURSOR WINAPI SetCursor(HCURSOR hCursor);
VELM_API HCURSOR WINAPI GetCursor(void);
/* The mouse pointer's position on the screen. */
VELM_API BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
/* WM_MOUSELEAVE, posted once when the mouse leaves a window after TME_LEAVE (at once when it is
 * not over the window); TME_CANCEL | TME_LEAVE takes the request back. Hover tracking is not
 * provided. */
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_CANCEL 0x80000000
/* A request is used up by the one WM_MOUSELEAVE it yields, so a window that wants the next leave
   as well asks again once the mouse is back. */
typedef struct tagTRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;
VELM_API BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
/* An icon at its 32 x 32 size, its top left at (X, Y). */
VELM_API BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);

VELM_EXTERN_C_END

#define GetMonitorInfo GetMonitorInfoW

/* Scroll bars and their WM_HSCROLL/WM_VSCROLL codes. */
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

/* System colours. */
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT 20
#define COLOR_3DHILIGHT 20
#define COLOR_BTNHILIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

/* Buttons. */
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_TYPEMASK 0x0000000FL
#define BS_PUSHLIKE 0x00001000L
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5

/* Edits. */
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define ES_NUMBER 0x2000L
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400

/* Combo boxes. */
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_FINDSTRINGEXACT 0x0158
#define CBN_SELCHANGE 1
#define CBN_DROPDOWN 7

/* Statics. */
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_BITMAP 0x0000000EL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_REALSIZECONTROL 0x00000040L /* the image is stretched to the control */
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173

/* List boxes. */
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_FINDSTRINGEXACT 0x01A2
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2

VELM_EXTERN_C_BEGIN
VELM_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
/* Answers with a BST_ value: a three-state button can give BST_INDETERMINATE, 2, so compare with
   BST_CHECKED instead of testing for nonzero. */
VELM_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
VELM_API LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                            LPARAM lParam);
VELM_EXTERN_C_END
#define SendDlgItemMessage SendDlgItemMessageW

/* Messages of the visible windows beside those of winuser.h. */
#define WM_QUERYDRAGICON 0x0037
#define WM_CTLCOLORMSGBOX 0x0132
#define LPCREATESTRUCT LPCREATESTRUCTW

/* WM_CTLCOLOR* kinds, from WM_CTLCOLORMSGBOX up. */
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

/* WM_SYSCOMMAND commands. */
#define SC_CLOSE 0xF060

/* WM_GETDLGCODE answers. */
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

/* Resources, menus and dialogs. */
#include "velm_resources.h"
#include "velm_menus.h"
#include "velm_dialogs.h"
#include "velm_message_box.h"
#include "commdlg.h"
#include "velm_shell_browse.h"
