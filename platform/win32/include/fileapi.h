/* Files, directories, paths (CreateFileW, ReadFile, WriteFile, FindFirstFileW, ...). */
#pragma once

#include "velm_basetypes.h"
#include "velm_basedefs.h"
#include "winerror.h"
#include "minwinbase.h"
#include "handleapi.h"

#ifndef MAX_PATH
/* Counts the terminating NUL, leaving 259 characters for a name in cFileName. */
#define MAX_PATH 260
#endif

/* Creation dispositions. */
#define CREATE_NEW 1
/* Empties an existing file, whereas CREATE_NEW fails if there is one and OPEN_ALWAYS keeps its
   contents. */
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
/* Needs an existing file and a handle opened with write access. */
#define TRUNCATE_EXISTING 5

/* All bits are set, so compare with this first: testing a failed result for the directory bit
   would succeed. */
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
/* I/O on such a handle takes its offset from the OVERLAPPED, not from a file pointer. */
#define FILE_FLAG_OVERLAPPED 0x40000000u
/* Offsets, lengths and buffer addresses must then suit the volume's sector size. */
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
/* Needed to open a directory with CreateFileW. */
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
/* Also a valid low half of a large position, so a caller using the high half must check
   GetLastError as well. The same holds for INVALID_FILE_SIZE. */
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003

#define MOVEFILE_REPLACE_EXISTING 0x00000001
/* Lets a move to another volume proceed as a copy followed by a delete. */
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

typedef struct _WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    /* The high half comes first; the size is high * 4294967296 + low, so high 1 and low 5 mean
       4294967301 bytes. */
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

typedef enum _GET_FILEEX_INFO_LEVELS {
    GetFileExInfoStandard,
    GetFileExMaxInfoLevel
} GET_FILEEX_INFO_LEVELS;

/* Filled in by GetFileAttributesExW at level GetFileExInfoStandard; it starts with the same fields
   as the find record, but has no names. */
typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;

VELM_EXTERN_C_BEGIN

VELM_API HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                   LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                   HANDLE hTemplateFile);
VELM_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                   LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                   HANDLE hTemplateFile);
/* Success with zero bytes read marks the end of a file in a synchronous read. In overlapped use,
   the buffer and the OVERLAPPED must stay alive until the operation completes. */
VELM_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
VELM_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
/* The distance is signed, and without the high part only 32 bits of it are used. SetFilePointerEx
   takes and returns the full 64-bit value, avoiding the ambiguous error result. */
VELM_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                     DWORD dwMoveMethod);
VELM_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                                      PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod);
/* Cuts or extends the file at the current file pointer, so position it first. */
VELM_API BOOL WINAPI SetEndOfFile(HANDLE hFile);
VELM_API BOOL WINAPI FlushFileBuffers(HANDLE hFile);
VELM_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
VELM_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
VELM_API DWORD WINAPI GetFileType(HANDLE hFile);

VELM_API BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
VELM_API BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
VELM_API BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
VELM_API BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
VELM_API BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName,
                               BOOL bFailIfExists);
VELM_API DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
VELM_API DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
/* The buffer is untyped: it must match the level, WIN32_FILE_ATTRIBUTE_DATA for the standard one. */
VELM_API BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                          LPVOID lpFileInformation);

VELM_API BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName,
                                      LPSECURITY_ATTRIBUTES lpSecurityAttributes);
VELM_API BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName,
                                      LPSECURITY_ATTRIBUTES lpSecurityAttributes);
/* The directory must be empty. */
VELM_API BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName);

/* If the buffer is too small, the result is the required length including the NUL; on success it
   is the length without it. Compare it with nBufferLength before using the text. */
VELM_API DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                                       LPWSTR* lpFilePart);
VELM_API DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
VELM_API BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName);
VELM_API DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
/* With uUnique zero, a free name is picked and an empty file created under it; otherwise the name
   is only composed. The output buffer needs MAX_PATH characters. */
VELM_API UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                                      LPWSTR lpTempFileName);

/* Already delivers the first match, so process that before calling FindNextFileW. Failure is
   INVALID_HANDLE_VALUE, not null. */
VELM_API HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
VELM_API BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
/* Search handles are closed here, not with CloseHandle. */
VELM_API BOOL WINAPI FindClose(HANDLE hFindFile);

VELM_EXTERN_C_END
