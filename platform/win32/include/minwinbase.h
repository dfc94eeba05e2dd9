/* Structures shared by several API sets. */
#pragma once

#include "velm_basetypes.h"

/* Lays out the parameter blocks other headers pass by pointer, and the endless timeout value. */
typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    /* The offset pair and Pointer share storage, so writing one overwrites the other; offset
       0x100000010 is Offset 0x10 with OffsetHigh 1. */
    union {
        struct {
            DWORD Offset;
            DWORD OffsetHigh;
        };
        PVOID Pointer;
    };
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

#define INFINITE 0xFFFFFFFF
