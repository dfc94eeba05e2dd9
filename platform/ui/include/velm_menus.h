/* Menus and accelerator tables: built by hand or loaded from a module's resources. */
#pragma once

#include "winuser.h"

VELM_DECLARE_HANDLE(HACCEL);

#define ERROR_MENU_ITEM_NOT_FOUND 1456L

#define MF_INSERT 0x00000000L
#define MF_ENABLED 0x00000000L
#define MF_UNCHECKED 0x00000000L
#define MF_STRING 0x00000000L
#define MF_BYCOMMAND 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_BITMAP 0x00000004L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_END 0x00000080L
#define MF_HILITE 0x00000080L
#define MF_OWNERDRAW 0x00000100L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_HELP 0x00004000L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

#define ERROR_CHILD_WINDOW_MENU 1436L
#define ERROR_POPUP_ALREADY_ACTIVE 1446L

typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL, *LPACCEL;

VELM_EXTERN_C_BEGIN

VELM_API HMENU WINAPI CreateMenu(void);
VELM_API HMENU WINAPI CreatePopupMenu(void);
VELM_API BOOL WINAPI DestroyMenu(HMENU hMenu);
VELM_API BOOL WINAPI IsMenu(HMENU hMenu);
VELM_API BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
VELM_API BOOL WINAPI InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                                 LPCWSTR lpNewItem);
VELM_API BOOL WINAPI ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                                 LPCWSTR lpNewItem);
VELM_API BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
VELM_API BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
VELM_API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
VELM_API int WINAPI GetMenuItemCount(HMENU hMenu);
VELM_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
VELM_API int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax,
                                   UINT flags);
VELM_API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
VELM_API DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
VELM_API BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
VELM_API HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
VELM_API HMENU WINAPI LoadMenuIndirectW(const void* lpMenuTemplate);

/* Shows a pop-up menu at (x, y) on the screen and runs a nested loop (posts and timers keep
 * flowing) until an item is chosen or the menu closes. The owner gets WM_INITMENUPOPUP as each
 * menu opens and, without TPM_RETURNCMD, a posted WM_COMMAND for the chosen item. GUI thread. */
VELM_API BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd,
                                      LPTPMPARAMS lptpm);
VELM_API BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved,
                                    HWND hWnd, const RECT* prcRect);

/* The menu bar of a top-level window: shown above the client area, which loses its height. */
VELM_API HMENU WINAPI GetMenu(HWND hWnd);
VELM_API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
/* Shows the menu's items again after they changed. */
VELM_API BOOL WINAPI DrawMenuBar(HWND hWnd);

VELM_API HACCEL WINAPI LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName);
VELM_API HACCEL WINAPI CreateAcceleratorTableW(LPACCEL paccel, int cAccel);
VELM_API BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel);
VELM_API int WINAPI CopyAcceleratorTableW(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
VELM_API int WINAPI TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);

VELM_EXTERN_C_END

#define AppendMenu AppendMenuW
#define InsertMenu InsertMenuW
#define ModifyMenu ModifyMenuW
#define GetMenuString GetMenuStringW
#define LoadMenu LoadMenuW
#define LoadMenuIndirect LoadMenuIndirectW
#define LoadAccelerators LoadAcceleratorsW
#define CreateAcceleratorTable CreateAcceleratorTableW
#define CopyAcceleratorTable CopyAcceleratorTableW
#define TranslateAccelerator TranslateAcceleratorW
