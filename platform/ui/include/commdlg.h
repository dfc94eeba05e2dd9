/* The open and save file dialogs. */
#pragma once

#include "winuser.h"

/* Declares the interface for asking the user for a file name. The caller fills an OPENFILENAMEW,
   including its size and a result buffer, and passes it to the open or save function, which writes
   the choice back into the same structure. FALSE means either a cancel or a failure;
   CommDlgExtendedError, called straight afterwards, returns zero for a cancel. */
typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter; /* "Name\0*.a;*.b\0...\0\0" */
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex; /* 1-based */
    /* Must be a writable buffer of nMaxFile characters; begin it with a NUL when there is no
       initial name. */
    LPWSTR lpstrFile;   /* in: the initial name; out: the chosen path */
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    /* An index into lpstrFile where the name after the directory starts. */
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003

VELM_EXTERN_C_BEGIN
VELM_API BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn);
VELM_API BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn);
VELM_API DWORD WINAPI CommDlgExtendedError(void);
VELM_EXTERN_C_END

#define OPENFILENAME OPENFILENAMEW
#define GetOpenFileName GetOpenFileNameW
#define GetSaveFileName GetSaveFileNameW
