/* Resources: finding and loading what velmrc compiled into a module (dialogs, menus, strings,
 * bitmaps, icons, version information), and the constants resource scripts use. A module's
 * resources are found by its HMODULE; NULL is the program. */
#pragma once

#include "memoryapi.h"
#include "winuser.h"

/* Declares how a program reaches the data compiled into a module. The raw path runs from
   FindResourceW to an HRSRC, through LoadResource to an HGLOBAL and through LockResource to the
   bytes, with SizeofResource giving their length from the HRSRC. The typed loaders go from module
   and name straight to a string, bitmap, icon or cursor. Version data starts from a file name
   instead: its size is asked for, a buffer filled, and VerQueryValueW looks values up in that
   buffer. */
VELM_DECLARE_HANDLE(HRSRC);
VELM_DECLARE_HANDLE(HBITMAP); /* also GDI's; windows.h may bring this header in first */
typedef WORD LANGID;

/* Carries a 16-bit id in a pointer whose upper bits are zero, which is how a lookup tells an id
   from a real string. The WORD cast cuts larger ids: 70000 becomes 4464. Never dereference the
   result. */
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
/* A group lists the sizes and depths of one picture, whose images are separate resources. The
   group types are the image types plus 11: 1 + 11 = 12 for cursors, 3 + 11 = 14 for icons. */
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_DLGINIT MAKEINTRESOURCEW(240)
#define RT_TOOLBAR MAKEINTRESOURCEW(241)

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
/* The primary language takes the low 10 bits and the sublanguage the bits above: LANG_ENGLISH with
   SUBLANG_ENGLISH_US gives (1 << 10) | 9 = 0x0409. */
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))

#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L

/* Version information. */
#define VS_VERSION_INFO 1
#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
/* Says which bits of dwFileFlags are meaningful. The flags named below add up to 0x2F; the mask
   also admits 0x10. */
#define VS_FFI_FILEFLAGSMASK 0x0000003FL
#define VS_FF_DEBUG 0x00000001L
#define VS_FF_PRERELEASE 0x00000002L
#define VS_FF_PATCHED 0x00000004L
#define VS_FF_PRIVATEBUILD 0x00000008L
#define VS_FF_SPECIALBUILD 0x00000020L
#define VOS_UNKNOWN 0x00000000L
#define VOS_NT 0x00040000L
#define VOS__WINDOWS32 0x00000004L
#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_UNKNOWN 0x00000000L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L
#define VFT2_UNKNOWN 0x00000000L

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

/* Images. */
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
#define LR_CREATEDIBSECTION 0x00002000
#define LR_DEFAULTSIZE 0x00000040
/* A shared handle stays with the system, so its user must not pass it to DestroyIcon or
   DestroyCursor. */
#define LR_SHARED 0x00008000

#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_ERROR MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_WARNING MAKEINTRESOURCEW(32515)
#define IDI_INFORMATION MAKEINTRESOURCEW(32516)
/* Shares the number 32512 with IDI_APPLICATION; the call it is passed to, LoadCursorW or
   LoadIconW, decides which picture is meant. */
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)

VELM_EXTERN_C_BEGIN

VELM_API HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
/* Takes the type before the name, the reverse of FindResourceW. Both are LPCWSTR, so swapped
   arguments compile and simply find the wrong thing or nothing. */
VELM_API HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName,
                                      WORD wLanguage);
/* Calls lpEnumFunc with each name of a resource of lpType in the module (an ordinal as
 * MAKEINTRESOURCEW, else the name in upper case) until it returns FALSE; FALSE with
 * ERROR_RESOURCE_TYPE_NOT_FOUND when the module has none of that type. */
typedef BOOL(CALLBACK* ENUMRESNAMEPROCW)(HMODULE hModule, LPCWSTR lpType, LPWSTR lpName,
                                         LONG_PTR lParam);
VELM_API BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType,
                                        ENUMRESNAMEPROCW lpEnumFunc, LONG_PTR lParam);
VELM_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
/* The bytes belong to the module and are not a copy; the pointer must not be used after the module
   is unloaded. */
VELM_API LPVOID WINAPI LockResource(HGLOBAL hResData);
VELM_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
VELM_API BOOL WINAPI FreeResource(HGLOBAL hResData);

/* cchBufferMax counts UTF-16 units including the terminator, so sizeof on a WCHAR array would
   claim twice the room. The returned length leaves the terminator out. */
VELM_API int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

VELM_API DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
VELM_API BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen,
                                         LPVOID lpData);
/* The pointer it stores leads into pBlock, so the buffer must outlive every use of the value. For
   string values puLen counts characters, not bytes. */
VELM_API BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer,
                                    PUINT puLen);

VELM_API HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
VELM_API HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
VELM_API HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
/* The result is a plain HANDLE because `type` decides whether it is a bitmap, icon or cursor; the
   caller casts it and releases it accordingly. */
VELM_API HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy,
                                  UINT fuLoad);
VELM_API BOOL WINAPI DestroyIcon(HICON hIcon);
VELM_API BOOL WINAPI DestroyCursor(HCURSOR hCursor);

VELM_EXTERN_C_END

#define FindResource FindResourceW
#define FindResourceEx FindResourceExW
#define EnumResourceNames EnumResourceNamesW
#define LoadString LoadStringW
#define GetFileVersionInfoSize GetFileVersionInfoSizeW
#define GetFileVersionInfo GetFileVersionInfoW
#define VerQueryValue VerQueryValueW
#define LoadBitmap LoadBitmapW
#define LoadIcon LoadIconW
#define LoadCursor LoadCursorW
#define LoadImage LoadImageW
