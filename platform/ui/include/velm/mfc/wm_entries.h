// ON_WM_* message-map entries: each cracks its message into the handler's arguments.
// Expanded in message maps, where CWnd, CDC and CPoint are complete.
#pragma once

// Builds message-map entries that unpack wParam and lParam and call a handler of fixed name on the
// object. The entry body relies on two names that VELM_MSG_ENTRY has to supply: self, the object,
// and d, the message data. Entries built on VELM_WM_VOID leave *d.pResult alone, those on
// VELM_WM_RESULT store the handler's value there, and both return TRUE. A handler that still wants
// the window procedure's own action therefore has to ask for it, as the CWnd handlers do with
// Default().
#define VELM_WM_VOID(msg, call) VELM_MSG_ENTRY(msg, 0, 0, 0, self->call; return TRUE;)
// The C-style cast is deliberate in effect: it accepts handlers that return integers as well as
// those that return handles, such as HBRUSH or HCURSOR.
#define VELM_WM_RESULT(msg, call)                                                                  \
    VELM_MSG_ENTRY(msg, 0, 0, 0, *d.pResult = (LRESULT)(self->call); return TRUE;)
#define VELM_WND(h) CWnd::FromHandle(reinterpret_cast<HWND>(h))
#define VELM_MOUSE(msg, fn) VELM_WM_VOID(msg, fn(UINT(d.wParam), CPoint(d.lParam)))
// Passes the key or character code, then the low word of lParam (repeat count) and the high word
// (scan code and flags).
#define VELM_KEY(msg, fn)                                                                          \
    VELM_WM_VOID(msg, fn(UINT(d.wParam), UINT(LOWORD(d.lParam)), UINT(HIWORD(d.lParam))))

// A handler result of -1 makes window creation fail.
#define ON_WM_CREATE()                                                                             \
    VELM_WM_RESULT(WM_CREATE, OnCreate(reinterpret_cast<LPCREATESTRUCT>(d.lParam)))
#define ON_WM_DESTROY() VELM_WM_VOID(WM_DESTROY, OnDestroy())
// The window stays open unless the handler destroys it or calls the default.
#define ON_WM_CLOSE() VELM_WM_VOID(WM_CLOSE, OnClose())
#define ON_WM_SIZE()                                                                               \
    VELM_WM_VOID(WM_SIZE, OnSize(UINT(d.wParam), short(LOWORD(d.lParam)), short(HIWORD(d.lParam))))
// The casts to short keep the sign, as a window can lie left of or above the origin: a low word of
// 0xFFF6 is -10, not 65526.
#define ON_WM_MOVE() VELM_WM_VOID(WM_MOVE, OnMove(short(LOWORD(d.lParam)), short(HIWORD(d.lParam))))
#define ON_WM_TIMER() VELM_WM_VOID(WM_TIMER, OnTimer(UINT_PTR(d.wParam)))
#define ON_WM_PAINT() VELM_WM_VOID(WM_PAINT, OnPaint())
#define ON_WM_ERASEBKGND()                                                                         \
    VELM_WM_RESULT(WM_ERASEBKGND, OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(d.wParam))))
#define ON_WM_SETFOCUS() VELM_WM_VOID(WM_SETFOCUS, OnSetFocus(VELM_WND(d.wParam)))
#define ON_WM_KILLFOCUS() VELM_WM_VOID(WM_KILLFOCUS, OnKillFocus(VELM_WND(d.wParam)))
// The position is sign-extended before it becomes a UINT, so a handler that casts it to int gets a
// negative position back. It carries only 16 bits; GetScrollInfo gives the full range. The
// reinterpret_cast compiles while CScrollBar is merely declared, but does not check the object's
// type.
#define ON_WM_HSCROLL()                                                                            \
    VELM_WM_VOID(WM_HSCROLL, OnHScroll(UINT(LOWORD(d.wParam)), UINT(short(HIWORD(d.wParam))),      \
                                       reinterpret_cast<CScrollBar*>(VELM_WND(d.lParam))))
#define ON_WM_VSCROLL()                                                                            \
    VELM_WM_VOID(WM_VSCROLL, OnVScroll(UINT(LOWORD(d.wParam)), UINT(short(HIWORD(d.wParam))),      \
                                       reinterpret_cast<CScrollBar*>(VELM_WND(d.lParam))))
// WM_CTLCOLOR* of every kind arrive here as WM_CTLCOLOR with the kind as nCtlColor.
#define ON_WM_CTLCOLOR()                                                                           \
    VELM_WM_RESULT(WM_CTLCOLOR,                                                                    \
                   OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(d.wParam)),                    \
                              VELM_WND(d.lParam), UINT(d.message - WM_CTLCOLORMSGBOX)))
#define ON_WM_LBUTTONDOWN() VELM_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() VELM_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() VELM_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() VELM_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() VELM_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() VELM_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MOUSEMOVE() VELM_MOUSE(WM_MOUSEMOVE, OnMouseMove)
// Here the first argument is a hit-test code, not key flags, and the point is in screen
// coordinates.
#define ON_WM_NCMOUSEMOVE() VELM_MOUSE(WM_NCMOUSEMOVE, OnNcMouseMove)
// The delta is signed: a high word of 0xFF88 is -120, one notch toward the user. The point is in
// screen coordinates, unlike that of the button messages.
#define ON_WM_MOUSEWHEEL()                                                                         \
    VELM_WM_RESULT(WM_MOUSEWHEEL, OnMouseWheel(UINT(LOWORD(d.wParam)), short(HIWORD(d.wParam)),    \
                                               CPoint(d.lParam)))
// The point is in screen coordinates, and (-1,-1) when the menu was asked for from the keyboard.
#define ON_WM_CONTEXTMENU()                                                                        \
    VELM_WM_VOID(WM_CONTEXTMENU, OnContextMenu(VELM_WND(d.wParam), CPoint(d.lParam)))
#define ON_WM_KEYDOWN() VELM_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() VELM_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_SYSKEYDOWN() VELM_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_CHAR() VELM_KEY(WM_CHAR, OnChar)
// The handler answers by changing the structure in place, so no result is stored.
#define ON_WM_GETMINMAXINFO()                                                                      \
    VELM_WM_VOID(WM_GETMINMAXINFO, OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(d.lParam)))
#define ON_WM_SHOWWINDOW() VELM_WM_VOID(WM_SHOWWINDOW, OnShowWindow(BOOL(d.wParam), UINT(d.lParam)))
// The system uses the low four bits of the command itself; mask with 0xFFF0 before comparing with
// an SC_ value.
#define ON_WM_SYSCOMMAND() VELM_WM_VOID(WM_SYSCOMMAND, OnSysCommand(UINT(d.wParam), d.lParam))
#define ON_WM_DROPFILES() VELM_WM_VOID(WM_DROPFILES, OnDropFiles(reinterpret_cast<HDROP>(d.wParam)))
// A TRUE result ends the search for a cursor, so a handler that sets its own must return it.
#define ON_WM_SETCURSOR()                                                                          \
    VELM_WM_RESULT(WM_SETCURSOR, OnSetCursor(VELM_WND(d.wParam), UINT(LOWORD(d.lParam)),           \
                                             UINT(HIWORD(d.lParam))))
#define ON_WM_GETDLGCODE() VELM_WM_RESULT(WM_GETDLGCODE, OnGetDlgCode())
#define ON_WM_QUERYDRAGICON() VELM_WM_RESULT(WM_QUERYDRAGICON, OnQueryDragIcon())
#define ON_WM_ACTIVATE()                                                                           \
    VELM_WM_VOID(WM_ACTIVATE,                                                                      \
                 OnActivate(UINT(LOWORD(d.wParam)), VELM_WND(d.lParam), BOOL(HIWORD(d.wParam))))
#define ON_WM_ENABLE() VELM_WM_VOID(WM_ENABLE, OnEnable(BOOL(d.wParam)))
#define ON_WM_CAPTURECHANGED() VELM_WM_VOID(WM_CAPTURECHANGED, OnCaptureChanged(VELM_WND(d.lParam)))
// The default procedure is what sends WM_SIZE and WM_MOVE, so a handler that skips it stops OnSize
// and OnMove from running.
#define ON_WM_WINDOWPOSCHANGED()                                                                   \
    VELM_WM_VOID(WM_WINDOWPOSCHANGED, OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(d.lParam)))
// Needs CMenu complete where the map is written, since it calls a static member of it.
#define ON_WM_INITMENUPOPUP()                                                                      \
    VELM_WM_VOID(WM_INITMENUPOPUP,                                                                 \
                 OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(d.wParam)),             \
                                 UINT(LOWORD(d.lParam)), BOOL(HIWORD(d.lParam))))
// The menu stays a raw handle. When a menu closes, the flags are 0xFFFF and the handle is null.
#define ON_WM_MENUSELECT()                                                                         \
    VELM_WM_VOID(WM_MENUSELECT, OnMenuSelect(UINT(LOWORD(d.wParam)), UINT(HIWORD(d.wParam)),       \
                                             reinterpret_cast<HMENU>(d.lParam)))
// Comes once for each TrackMouseEvent request, so the handler's class has to ask again after the
// mouse returns.
#define ON_WM_MOUSELEAVE() VELM_WM_VOID(WM_MOUSELEAVE, OnMouseLeave())
