// Base definitions of the class framework: text types, assertions and the declarations the
// window layer does not make (yet) that the framework's messages need.
#pragma once

#include <windows.h>

#include <cassert>

#ifndef _T
typedef WCHAR TCHAR;
typedef LPWSTR LPTSTR;
typedef LPCWSTR LPCTSTR;
#define VELM_T_CAT(x) u##x
#define _T(x) VELM_T_CAT(x)
#endif

#define afx_msg
#define AFXAPI
#define PASCAL
#define AFX_CDECL

#ifdef NDEBUG
#define VERIFY(f) ((void)(f))
#else
#define VERIFY(f) assert(f)
#endif
#define ASSERT(f) assert(f)
#define ASSERT_VALID(p) ((void)0)
#define TRACE(...) ((void)0)

/* Messages and types of the window layer the framework needs; each block steps aside once the
 * layer declares the same name. */
#ifndef WM_QUERYDRAGICON
#define WM_QUERYDRAGICON 0x0037
#endif
#ifndef WM_CTLCOLORMSGBOX
#define WM_CTLCOLORMSGBOX 0x0132
#endif
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif
#ifndef WM_IDLEUPDATECMDUI
#define WM_IDLEUPDATECMDUI 0x0363
#endif
#ifndef WM_INITIALUPDATE
#define WM_INITIALUPDATE 0x0364
#endif
#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
#endif
#ifndef CTLCOLOR_EDIT
#define CTLCOLOR_EDIT 1
#endif
#ifndef CTLCOLOR_LISTBOX
#define CTLCOLOR_LISTBOX 2
#endif
#ifndef CTLCOLOR_BTN
#define CTLCOLOR_BTN 3
#endif
#ifndef CTLCOLOR_DLG
#define CTLCOLOR_DLG 4
#endif
#ifndef CTLCOLOR_SCROLLBAR
#define CTLCOLOR_SCROLLBAR 5
#endif
#ifndef CTLCOLOR_STATIC
#define CTLCOLOR_STATIC 6
#endif
#ifndef SB_HORZ
#define SB_HORZ 0
#endif
#ifndef SB_VERT
#define SB_VERT 1
#endif
#ifndef SB_CTL
#define SB_CTL 2
#endif
#ifndef SB_BOTH
#define SB_BOTH 3
#endif
#ifndef SB_LINEUP
#define SB_LINEUP 0
#endif
#ifndef SB_LINELEFT
#define SB_LINELEFT 0
#endif
#ifndef SB_LINEDOWN
#define SB_LINEDOWN 1
#endif
#ifndef SB_LINERIGHT
#define SB_LINERIGHT 1
#endif
#ifndef SB_PAGEUP
#define SB_PAGEUP 2
#endif
#ifndef SB_PAGELEFT
#define SB_PAGELEFT 2
#endif
#ifndef SB_PAGEDOWN
#define SB_PAGEDOWN 3
#endif
#ifndef SB_PAGERIGHT
#define SB_PAGERIGHT 3
#endif
#ifndef SB_THUMBPOSITION
#define SB_THUMBPOSITION 4
#endif
#ifndef SB_THUMBTRACK
#define SB_THUMBTRACK 5
#endif
#ifndef SB_TOP
#define SB_TOP 6
#endif
#ifndef SB_LEFT
#define SB_LEFT 6
#endif
#ifndef SB_BOTTOM
#define SB_BOTTOM 7
#endif
#ifndef SB_RIGHT
#define SB_RIGHT 7
#endif
#ifndef SB_ENDSCROLL
#define SB_ENDSCROLL 8
#endif
#ifndef WHEEL_DELTA
#define WHEEL_DELTA 120
#endif
#ifndef LBN_SELCHANGE
#define LBN_SELCHANGE 1
#endif
#ifndef LBN_DBLCLK
#define LBN_DBLCLK 2
#endif
#ifndef CBN_DROPDOWN
#define CBN_DROPDOWN 7
#endif
#ifndef BN_DOUBLECLICKED
#define BN_DOUBLECLICKED 5
#endif
#ifndef EN_UPDATE
#define EN_UPDATE 0x0400
#endif
#ifndef SC_CLOSE
#define SC_CLOSE 0xF060
#endif
#ifndef MM_TEXT
#define MM_TEXT 1
#endif

/* NMHDR comes with the scroll-bar declarations of the window layer. */
#ifndef SIF_TRACKPOS
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;
#endif

#ifndef VELM_MINMAXINFO_DECLARED
#define VELM_MINMAXINFO_DECLARED
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;
#endif

#ifndef VELM_HDROP_DECLARED
#define VELM_HDROP_DECLARED
VELM_DECLARE_HANDLE(HDROP);
#endif

#ifndef LPCREATESTRUCT
#define LPCREATESTRUCT LPCREATESTRUCTW
#endif
