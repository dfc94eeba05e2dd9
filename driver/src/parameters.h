// The driver's Parameters key: log options and the SDI-input override, read at load and on the
// reload request.
#pragma once

#include "zw_handle.h"

#include <ntddk.h>

#define VELM_PARAMETERS_KEY                                                                        \
    u"\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters"

struct VELM_OPTIONS {
    ULONG LogEnabled;
    ULONG LogLevel;
    ULONG LogOutput;
    ULONG BuffSize;
    ULONG DeleteOld;
    ULONG IgnoreSDI_RTS[2];
};

extern VELM_OPTIONS g_Options;

// Opens the key for reading, creating it when missing; FALSE when it cannot be had (`key` stays
// empty, and every read from it fails).
BOOLEAN VelmOpenRegKey(PCWSTR keyPath, ZwHandle* key);
// 0 and the value when it exists with exactly 4 bytes of data; -1 and `value` unchanged else.
LONG VelmReadRegDword(HANDLE key, PCWSTR valueName, PULONG value);
// Clears the log switches and the SDI overrides, then reads every value that exists; BuffSize and
// DeleteOld keep their previous values when missing.
void VelmReadOptions(HANDLE key, VELM_OPTIONS* options);
// Starts the log from the options as the load and the reload do. Returns the start's status;
// `disabling` tells whether it was the start that disables the log.
NTSTATUS Velm_StartLogFromOptions(const VELM_OPTIONS* options, BOOLEAN* disabling);
