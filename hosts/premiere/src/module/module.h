// The plug-in's module: its handle, which owns its resources and the SDK's log records, and the
// log handle of its compiled-in SDK.
#pragma once

#include <windows.h>

HMODULE GetRecorderModuleHandle();
DWORD GetRecorderLogTag();
