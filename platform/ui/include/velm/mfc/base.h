// Base definitions of the class framework: text types, assertions and the framework's own
// messages, over the window layer's declarations and the framework's ids.
#pragma once

#include <windows.h>

#include "afxres.h"

#include <cassert>

typedef WCHAR TCHAR;
typedef LPWSTR LPTSTR;
typedef LPCWSTR LPCTSTR;
#define VELM_T_CAT(x) u##x
#define _T(x) VELM_T_CAT(x)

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

// The framework's own messages.
#define WM_CTLCOLOR 0x0019         // every WM_CTLCOLOR* in a message map
#define WM_SETMESSAGESTRING 0x0362 // wParam a string id (its prompt) or 0 with lParam a text
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
