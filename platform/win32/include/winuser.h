/* Window classes, windows without a visible surface, message queues, timers and device
 * notifications. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"

/* Both parameters are pointer-sized because messages often carry addresses in them. WPARAM is
   unsigned and LPARAM signed, so a narrower value widens differently in each. */
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;

VELM_DECLARE_HANDLE(HICON);
/* A plain alias, so the compiler does not tell icons and cursors apart. */
typedef HICON HCURSOR;
VELM_DECLARE_HANDLE(HBRUSH);
VELM_DECLARE_HANDLE(HMENU);
typedef PVOID HDEVNOTIFY;
typedef HDEVNOTIFY* PHDEVNOTIFY;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

/* By Win32 convention right and bottom lie just outside the area: {10, 10, 110, 60} is 100 wide
   and 50 high. */
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

/* hwnd is null for a message posted to a thread rather than to a window. */
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

/* The caller sets cbSize to sizeof(WNDCLASSEXW) before passing the structure. Only cbSize and
   hIconSm set it apart from WNDCLASSW, but cbSize shifts the fields that follow, so the two cannot
   be cast to each other. */
typedef struct tagWNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;

/* WM_NCCREATE and WM_CREATE receive a pointer to this in lParam, and lpCreateParams holds the
   lpParam given to CreateWindowExW. The size and position fields run in the opposite order to that
   function's arguments (cy, cx, y, x), so fill them by name. */
typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

#ifndef IS_INTRESOURCE
/* True when the pointer value is below 0x10000, meaning an integer id or atom rather than a
   string: 0xC001 >> 16 is 0, while 0x10000 >> 16 is 1. A null pointer passes as well, so test for
   null first where it matters. */
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#endif
/* The WORD cast keeps the low 16 bits, which ensures the result passes IS_INTRESOURCE. */
#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

/* These HWND_ values are markers, not windows. This one is given as the parent to create a
   message-only window; the LONG_PTR cast fills the whole pointer width with the sign. */
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define HWND_BROADCAST ((HWND)(LONG_PTR)0xffff)
/* Identical to a null HWND, so a z-order argument of null means the top. */
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)
/* The most negative int, -2147483648, so an ordinary negative coordinate is not mistaken for it. */
#define CW_USEDEFAULT ((int)0x80000000)

/* Class styles. */
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_GLOBALCLASS 0x4000

/* Window styles. */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
/* Equals WS_BORDER | WS_DLGFRAME. Test it with (style & WS_CAPTION) == WS_CAPTION, since a nonzero
   result alone may mean just a border. */
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
/* Comes to 0x00CF0000; WS_OVERLAPPED adds nothing because it is 0, and for the same reason it
   cannot be tested with a mask. */
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_MINIMIZE 0x20000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_DISABLED 0x08000000L
/* WS_GROUP and WS_TABSTOP reuse the bits of WS_MINIMIZEBOX and WS_MAXIMIZEBOX. The bits mean the
   dialog styles on child controls and the caption buttons on top-level windows. */
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

/* Extended window styles. */
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L

/* GetWindow and GetAncestor relations. */
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
/* The GA_ numbers overlap the GW_ ones, so GA_PARENT passed to GetWindow would ask for
   GW_HWNDLAST. */
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

/* Window data indexes. */
#define GWLP_WNDPROC (-4)
/* Negative indexes name built-in fields, while indexes from 0 up are byte offsets into the
   cbWndExtra space of the window. */
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)

/* Class data indexes. */
#define GCLP_HBRBACKGROUND (-10)
/* Class indexes go only to GetClassLongPtrW. The value -12 is also GWLP_ID, so mixing up the two
   getters selects a different field instead of failing. */
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCL_CBWNDEXTRA (-18)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)

/* Messages. */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
/* Not delivered to a window procedure: it makes GetMessageW return 0, which ends the message loop. */
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
/* WM_KEYFIRST and WM_KEYLAST are inclusive bounds for the filter arguments of GetMessageW and
   PeekMessageW, not messages of their own. */
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
/* Upper bound of the mouse filter range and equal to the wheel message. WM_MOUSELEAVE and the
   WM_NC mouse messages lie outside the range, so a filter on it does not return them. */
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_DROPFILES 0x0233
#define WM_MOUSELEAVE 0x02A3
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_DEVICECHANGE 0x0219
/* Window classes number their private messages from here up to 0x7FFF, and applications use WM_APP
   up to 0xBFFF. The first kind has meaning only to the class that defines it, so it should not be
   broadcast. */
#define WM_USER 0x0400
#define WM_APP 0x8000

/* PeekMessage options. */
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

/* SendMessageTimeout options. */
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002

/* Queue status bits for MsgWaitForMultipleObjects. */
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
/* Comes to 0x0407: mouse 0x0006, key 0x0001 and raw input 0x0400. */
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
/* Comes to 0x04FF, which is QS_ALLEVENTS (0x04BF) plus QS_SENDMESSAGE. QS_ALLPOSTMESSAGE is in
   none of the combined masks and has to be added by name. */
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

/* Timer periods in milliseconds, so the shortest is 10. */
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

/* RegisterDeviceNotification flags. */
#define DEVICE_NOTIFY_WINDOW_HANDLE 0x00000000
#define DEVICE_NOTIFY_SERVICE_HANDLE 0x00000001
/* Combines with the recipient kind, whereas the window and service flags are alternatives; the
   window one is 0 and thus the default. */
#define DEVICE_NOTIFY_ALL_INTERFACE_CLASSES 0x00000004

VELM_EXTERN_C_BEGIN

VELM_API ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpwcx);
VELM_API ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass);
VELM_API BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
VELM_API BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx);
VELM_API ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex);

/* The window procedure runs before this returns, receiving WM_NCCREATE and then WM_CREATE, so it
   cannot rely on the caller having stored the handle. For a WS_CHILD window hMenu carries the
   control id that GetDlgItem looks up. */
VELM_API HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                                     DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                                     HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                     LPVOID lpParam);
/* Has to be called on the thread that created the window. */
VELM_API BOOL WINAPI DestroyWindow(HWND hWnd);
VELM_API BOOL WINAPI IsWindow(HWND hWnd);
VELM_API DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
VELM_API LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
/* Returns the previous value, which may itself be 0. To tell that from a failure, clear the last
   error before the call and check it afterwards. */
VELM_API LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
VELM_API HWND WINAPI GetParent(HWND hWnd);
VELM_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
VELM_API HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
VELM_API BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
VELM_API int WINAPI GetDlgCtrlID(HWND hWnd);
VELM_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
VELM_API BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
/* nMaxCount includes the terminator but the returned length does not, so allow
   GetWindowTextLengthW plus one. */
VELM_API int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
VELM_API int WINAPI GetWindowTextLengthW(HWND hWnd);
VELM_API LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* A subclassing procedure passes on messages through this, using the WNDPROC that
   SetWindowLongPtrW returned when it was replaced. */
VELM_API LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                                        LPARAM lParam);

VELM_API BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Such a message has no window, so DispatchMessageW finds no procedure for it; the thread's loop
   must handle it itself. */
VELM_API BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
VELM_API void WINAPI PostQuitMessage(int nExitCode);
/* Waits until the window procedure has handled the message, unlike PostMessageW, so two threads
   sending to each other need care. */
VELM_API LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
VELM_API LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam,
                                            UINT fuFlags, UINT uTimeout, PDWORD_PTR lpdwResult);
/* Despite the BOOL type it has three outcomes: positive for a message, 0 for WM_QUIT and -1 for an
   error. Loop while the result is greater than 0. */
VELM_API BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
VELM_API BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                                  UINT wRemoveMsg);
VELM_API LRESULT WINAPI DispatchMessageW(const MSG* lpMsg);
/* Call it before DispatchMessageW: it posts the WM_CHAR messages that belong to key presses and
   leaves the given message unchanged. */
VELM_API BOOL WINAPI TranslateMessage(const MSG* lpMsg);
VELM_API BOOL WINAPI WaitMessage(void);
/* A result of WAIT_OBJECT_0 + nCount means that input arrived, not that a handle was signalled. */
VELM_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                                DWORD dwMilliseconds, DWORD dwWakeMask);

/* With a null hWnd the requested id does not name the new timer, so keep the returned id for
   KillTimer. */
VELM_API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse,
                                  TIMERPROC lpTimerFunc);
VELM_API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

VELM_API HDEVNOTIFY WINAPI RegisterDeviceNotificationW(HANDLE hRecipient, LPVOID NotificationFilter,
                                                       DWORD Flags);
VELM_API BOOL WINAPI UnregisterDeviceNotification(HDEVNOTIFY Handle);

VELM_EXTERN_C_END

#define CreateWindowW(cls, name, style, x, y, w, h, parent, menu, inst, param)                     \
    CreateWindowExW(0L, cls, name, style, x, y, w, h, parent, menu, inst, param)

/* The layer is Unicode only: the generic names are the wide functions. */
#define RegisterClassEx RegisterClassExW
#define RegisterClass RegisterClassW
#define UnregisterClass UnregisterClassW
#define GetClassInfoEx GetClassInfoExW
#define GetClassLongPtr GetClassLongPtrW
#define WNDCLASSEX WNDCLASSEXW
#define WNDCLASS WNDCLASSW
#define CREATESTRUCT CREATESTRUCTW
#define CreateWindowEx CreateWindowExW
#define CreateWindow CreateWindowW
#define GetWindowLongPtr GetWindowLongPtrW
#define SetWindowLongPtr SetWindowLongPtrW
#define DefWindowProc DefWindowProcW
#define SetWindowText SetWindowTextW
#define GetWindowText GetWindowTextW
#define GetWindowTextLength GetWindowTextLengthW
#define CallWindowProc CallWindowProcW
#define PostMessage PostMessageW
#define PostThreadMessage PostThreadMessageW
#define SendMessage SendMessageW
#define SendMessageTimeout SendMessageTimeoutW
#define GetMessage GetMessageW
#define PeekMessage PeekMessageW
#define DispatchMessage DispatchMessageW
#define RegisterDeviceNotification RegisterDeviceNotificationW
