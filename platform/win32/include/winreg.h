/* Registry API. */
#pragma once

#include "velm_basetypes.h"
#include "velm_basedefs.h"
#include "winerror.h"
#include "minwinbase.h"

/* Registry calls hand back the Win32 error code as their return value, with ERROR_SUCCESS being 0,
   so a plain truth test reads success as false. */
typedef LONG LSTATUS;
typedef DWORD REGSAM;

/* Going through a 32-bit LONG first makes the value negative, so in a 64-bit build it widens to
   0xFFFFFFFF80000000. Dropping the LONG cast would give 0x0000000080000000, a different handle
   that no longer compares equal. */
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

/* RegGetValueW flags. */
#define RRF_RT_REG_NONE 0x00000001
/* The RRF_RT_REG_ values are mask bits, not REG_ type numbers, and cannot be derived by shifting:
   REG_MULTI_SZ is type 7 but its bit is 0x20. */
#define RRF_RT_REG_SZ 0x00000002
#define RRF_RT_REG_EXPAND_SZ 0x00000004
#define RRF_RT_REG_BINARY 0x00000008
#define RRF_RT_REG_DWORD 0x00000010
#define RRF_RT_REG_MULTI_SZ 0x00000020
#define RRF_RT_REG_QWORD 0x00000040
/* Comes to 0x18, so a value stored as REG_BINARY is accepted as well as a REG_DWORD one. */
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
/* Covers the low 16 bits only, which keeps the type filter apart from the behaviour flags that
   start at 0x10000000. */
#define RRF_RT_ANY 0x0000FFFF
#define RRF_NOEXPAND 0x10000000
#define RRF_ZEROONFAILURE 0x20000000

VELM_EXTERN_C_BEGIN

VELM_API LSTATUS WINAPI RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult);
VELM_API LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions,
                                      REGSAM samDesired, PHKEY phkResult);
VELM_API LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions,
                                      REGSAM samDesired, PHKEY phkResult);
/* Opens the key when it exists already; lpdwDisposition tells the two outcomes apart. */
VELM_API LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                                        DWORD dwOptions, REGSAM samDesired,
                                        const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                        PHKEY phkResult, LPDWORD lpdwDisposition);
VELM_API LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                                        DWORD dwOptions, REGSAM samDesired,
                                        const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                        PHKEY phkResult, LPDWORD lpdwDisposition);
VELM_API LSTATUS WINAPI RegCloseKey(HKEY hKey);
VELM_API LSTATUS WINAPI RegFlushKey(HKEY hKey);

/* lpcbData is in bytes and works both ways: buffer size in, data size out. String data comes back
   as stored, possibly without a terminator. */
VELM_API LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved,
                                         LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
VELM_API LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved,
                                         LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
VELM_API LSTATUS WINAPI RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags,
                                     LPDWORD pdwType, PVOID pvData, LPDWORD pcbData);
/* cbData counts bytes including the terminator, so L"AB" with 2-byte characters needs 6. */
VELM_API LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                       const BYTE* lpData, DWORD cbData);
VELM_API LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                       const BYTE* lpData, DWORD cbData);
VELM_API LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
/* Refuses a key that still has subkeys; RegDeleteTreeW is the recursive form. */
VELM_API LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
VELM_API LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);

/* lpcchName is overwritten with the length found, so a loop must reset it to the buffer size
   before each call. */
VELM_API LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                                      LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                                      PFILETIME lpftLastWriteTime);
VELM_API LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName,
                                      LPDWORD lpcchValueName, LPDWORD lpReserved, LPDWORD lpType,
                                      LPBYTE lpData, LPDWORD lpcbData);
VELM_API LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass,
                                         LPDWORD lpReserved, LPDWORD lpcSubKeys,
                                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                                         LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                         PFILETIME lpftLastWriteTime);

VELM_EXTERN_C_END
