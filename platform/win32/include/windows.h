/* The user-mode Windows API subset the system uses. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"
#include "minwinbase.h"
#include "handleapi.h"
#include "synchapi.h"
#include "processthreadsapi.h"
#include "sysinfoapi.h"
#include "memoryapi.h"
#include "debugapi.h"
#include "libloaderapi.h"
#include "stringapiset.h"
#include "fileapi.h"
#include "ioapiset.h"
#include "winreg.h"
#include "winuser.h"
#include "velm_crt.h"
