/* The user-mode Windows API subset the system uses. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"
#include "minwinbase.h"
#include "handleapi.h"
#include "synchapi.h"
#include "processthreadsapi.h"
#include "threadpoollegacyapiset.h"
#include "sysinfoapi.h"
#include "memoryapi.h"
#include "debugapi.h"
#include "libloaderapi.h"
#include "winbase.h"
#include "stringapiset.h"
#include "fileapi.h"
#include "ioapiset.h"
#include "commapi.h"
#include "winreg.h"
#include "winuser.h"
/* The GUI layer adds GDI and the visible windows when its headers are on the include path. */
#if __has_include("wingdi.h")
#include "wingdi.h"
#endif
#if __has_include("velm_user_gui.h")
#include "velm_user_gui.h"
#endif
#include "velm_crt.h"
