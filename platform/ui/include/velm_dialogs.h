/* Dialog boxes made from templates: modal and modeless dialogs, their items, keyboard
 * navigation and dialog units. */
#pragma once

#include "winuser.h"

/* Declares the win32 dialog interface: styles, command ids, the in-memory template layout and the
   calls that build and drive a dialog. DialogBoxParamW and CreateDialogParamW find a template by
   resource name, their Indirect forms take one already in memory. The DialogBox pair runs modally
   and hands back EndDialog's result, while the CreateDialog pair returns the window at once, so
   its messages depend on the program's own loop calling IsDialogMessageW. */
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

/* Dialog styles. */
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
/* Two bits, 0x40 | 0x08 = 0x48, so compare the masked style with the whole value: a plain nonzero
   test also succeeds for DS_SETFONT alone. */
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

/* Dialog box command ids. */
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

/* Dialog messages and window data. */
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
/* Stands in the high word of DM_GETDEFID's result with the id in the low word; a result of 0 means
   there is no default button. */
#define DC_HASDEFID 0x534B
#define DWLP_MSGRESULT 0
/* Byte offsets into the window's extra bytes, as signed ints. With 8-byte pointers the slots start
   at 0, 8 and 16 and the last ends at 24, inside DLGWINDOWEXTRA's 30. */
#define DWLP_DLGPROC ((int)sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + (int)sizeof(DLGPROC))
#define DLGWINDOWEXTRA 30
#define WC_DIALOG MAKEINTATOM(0x8002)

#pragma pack(push, 2)
/* Packed to 2 bytes this is 4 + 4 + 2 + 4 * 2 = 18 bytes. Default alignment would round it up to
   20, and the variable-length data that follows the header would be read two bytes late. */
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    /* Position and size are in dialog units, not pixels; MapDialogRect converts them for a given
       dialog's font. */
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEW;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
#pragma pack(pop)

VELM_EXTERN_C_BEGIN

VELM_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName,
                                        HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
VELM_API INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance,
                                                LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
VELM_API HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName,
                                        HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
VELM_API HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate,
                                                HWND hWndParent, DLGPROC lpDialogFunc,
                                                LPARAM dwInitParam);
VELM_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
VELM_API LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
/* TRUE means the message has been processed, so the loop must not translate or dispatch it again. */
VELM_API BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
VELM_API BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
VELM_API LONG WINAPI GetDialogBaseUnits(void);
VELM_API BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
VELM_API UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
VELM_API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
/* Zero is both a valid number and the failure value; lpTranslated tells them apart. */
VELM_API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
VELM_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton,
                                      int nIDCheckButton);
VELM_API HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
VELM_API HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

VELM_EXTERN_C_END

#define DialogBoxParam DialogBoxParamW
#define DialogBoxIndirectParam DialogBoxIndirectParamW
#define CreateDialogParam CreateDialogParamW
#define CreateDialogIndirectParam CreateDialogIndirectParamW
#define DefDlgProc DefDlgProcW
#define IsDialogMessage IsDialogMessageW
#define SetDlgItemText SetDlgItemTextW
#define GetDlgItemText GetDlgItemTextW
#define DialogBoxW(i, t, p, f) DialogBoxParamW(i, t, p, f, 0)
#define DialogBox DialogBoxW
#define CreateDialogW(i, t, p, f) CreateDialogParamW(i, t, p, f, 0)
#define CreateDialog CreateDialogW
