/* Base types shared by the user-mode (windows.h) and kernel-mode (ntddk.h) headers.
 * Sizes follow Windows: DWORD/ULONG/LONG/NTSTATUS are 32 bits, WCHAR is UTF-16. */
#ifndef VELM_BASETYPES_H
#define VELM_BASETYPES_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
/* Gives C and C++ code the Windows type names on fixed-width types, so structures and 32-bit
   arithmetic keep their Windows sizes where the host's long is 64 bits. The calling-convention and
   annotation words expand to nothing, which lets Windows declarations compile as they stand.
   Unions and macros then split, join and test those values, and their results depend on the widths
   and signedness chosen in the typedefs. */
#define VELM_EXTERN_C extern "C"
#define VELM_EXTERN_C_BEGIN extern "C" {
#define VELM_EXTERN_C_END }
#else
#define VELM_EXTERN_C extern
#define VELM_EXTERN_C_BEGIN
#define VELM_EXTERN_C_END
#endif

/* Keeps the symbol exported even when a library is built with hidden visibility by default. */
#define VELM_API __attribute__((visibility("default")))

#define WINAPI
#define CALLBACK
#define APIENTRY
#define NTAPI
#define STDMETHODCALLTYPE
#define __stdcall
#define __cdecl
#define FAR
#define NEAR
#define CONST const
#define VOID void
#define IN
#define OUT
#define OPTIONAL
#define UNREFERENCED_PARAMETER(p) ((void)(p))

#ifndef NULL
#define NULL 0
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

/* The include guards of the Windows base-type header (and its MinGW form): libraries that
 * define INT32 and friends themselves unless that header was read (libjpeg's jmorecfg.h) keep
 * these types instead of clashing with them. */
#define _BASETSD_H_
#define _BASETSD_H

/* BOOLEAN is one byte but BOOL is four, so pointers to them and structure fields of these types
   are not interchangeable. */
typedef uint8_t BYTE, UCHAR, BOOLEAN, UINT8;
typedef int8_t INT8;
typedef char CHAR, CCHAR;
typedef int16_t SHORT, INT16;
typedef uint16_t WORD, USHORT, UINT16;
/* LONG must not become the host's long, which is 64 bits on LP64 systems. NTSTATUS and HRESULT
   must stay signed, because the success macros test the sign. */
typedef int32_t INT, LONG, BOOL, INT32, LONG32, NTSTATUS, HRESULT;
typedef uint32_t UINT, DWORD, ULONG, UINT32, ULONG32, DWORD32;
typedef int64_t LONGLONG, INT64, LONG64;
typedef uint64_t ULONGLONG, UINT64, DWORD64, ULONG64, DWORDLONG;
typedef float FLOAT;
typedef double DOUBLE;
typedef intptr_t INT_PTR, LONG_PTR, SSIZE_T;
typedef uintptr_t UINT_PTR, ULONG_PTR, DWORD_PTR, SIZE_T, KAFFINITY;
#ifdef __cplusplus
/* In C++ char16_t is a type of its own, distinct from wchar_t, so literals need the u prefix
   rather than L. */
typedef char16_t WCHAR;
#else
typedef char16_t WCHAR;
#endif
typedef WCHAR* PWCHAR;

typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef const void* PCVOID;
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
/* Each name points to its own incomplete struct, so C++ rejects an HWND passed as an HKEY, while
   either still converts implicitly to HANDLE, a void*. */
#define VELM_DECLARE_HANDLE(name)                                                                  \
    struct name##__;                                                                               \
    typedef struct name##__* name
VELM_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
VELM_DECLARE_HANDLE(HWND);
VELM_DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
typedef HANDLE* LPHANDLE;

typedef CHAR* PSTR;
typedef CHAR* LPSTR;
typedef const CHAR* PCSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* PWSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* PCWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWCH;

typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef UCHAR* PUCHAR;
typedef BOOLEAN* PBOOLEAN;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef USHORT* PUSHORT;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef INT* PINT;
typedef INT* LPINT;
typedef UINT* PUINT;
typedef ULONGLONG* PULONGLONG;
typedef LONGLONG* PLONGLONG;
typedef ULONG64* PULONG64;
typedef DWORD64* PDWORD64;
typedef SIZE_T* PSIZE_T;
typedef ULONG_PTR* PULONG_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef NTSTATUS* PNTSTATUS;

/* The halves overlay QuadPart correctly only on a little-endian machine, as LowPart comes first.
   QuadPart = -1 reads as LowPart 0xFFFFFFFF and HighPart -1. */
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

typedef struct _GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID, *LPGUID, *PGUID;
typedef const GUID* LPCGUID;
typedef GUID IID, CLSID;
#ifdef __cplusplus
#define REFGUID const GUID&
#define REFIID const IID&
#define REFCLSID const IID&
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }
/* Being inline, the constant can be defined in a header that several sources include. */
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                               \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#endif
#define IsEqualIID(a, b) IsEqualGUID(a, b)

/* Two DWORDs need only 4-byte alignment, so join the halves by shifting instead of casting the
   pointer to a 64-bit type. */
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef struct _LIST_ENTRY {
    struct _LIST_ENTRY* Flink;
    struct _LIST_ENTRY* Blink;
} LIST_ENTRY, *PLIST_ENTRY;

#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b)&0xff))) << 8))
/* The high half is widened to DWORD before the shift, which avoids signed overflow: MAKELONG(1,
   0x8000) has the bits 0x80000001, a negative LONG. */
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
/* The WORD cast drops everything above bit 31: HIWORD(0x12345678) is 0x1234. */
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l)) >> 16))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w)) >> 8))

#define MAXDWORD 0xffffffffu
#define MAXULONG 0xffffffffu
#define MAXLONG 0x7fffffff
#define MAXUSHORT 0xffff
#define MAXUCHAR 0xff

#define FIELD_OFFSET(type, field) ((LONG)offsetof(type, field))
/* Subtracts the field's offset from its address: a field at offset 16 found at 0x1010 gives a
   record at 0x1000. PCHAR may be declared afterwards because macros expand where they are used. */
#define CONTAINING_RECORD(address, type, field)                                                    \
    ((type*)((PCHAR)(address) - (ULONG_PTR)(&((type*)0)->field)))
typedef CHAR* PCHAR;
/* Needs a real array; an array parameter has decayed to a pointer and gives a wrong count. */
#define ARRAYSIZE(a) (sizeof(a) / sizeof((a)[0]))
#define RTL_NUMBER_OF(a) ARRAYSIZE(a)
#define _countof(a) ARRAYSIZE(a)

/* Tests only the sign, so STATUS_PENDING (0x103) counts as success, while 0xC0000001 turns
   negative and fails. */
#define NT_SUCCESS(s) (((NTSTATUS)(s)) >= 0)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#endif
