/* Device broadcast records carried by WM_DEVICECHANGE. */
#pragma once

#include "velm_basetypes.h"
#include "winuser.h"

/* These event codes arrive in the message's wParam; the record, where there is one, is in lParam. */
#define DBT_DEVICEARRIVAL 0x8000
#define DBT_DEVICEREMOVECOMPLETE 0x8004

#define DBT_DEVTYP_DEVICEINTERFACE 0x00000005
#define DBT_DEVTYP_HANDLE 0x00000006

/* Common prefix of the records below: check dbch_devicetype before casting to the larger type. */
typedef struct _DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
} DEV_BROADCAST_HDR, *PDEV_BROADCAST_HDR;

/* Variable length: dbcc_name holds the NUL-terminated device path; dbcc_size counts all of it. */
typedef struct _DEV_BROADCAST_DEVICEINTERFACE_W {
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    /* One element is declared but the path runs on past it, so sizeof does not give a record's
       full size. */
    WCHAR dbcc_name[1];
} DEV_BROADCAST_DEVICEINTERFACE_W, *PDEV_BROADCAST_DEVICEINTERFACE_W;

typedef struct _DEV_BROADCAST_HANDLE {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
    /* Meaningful only when dbch_devicetype is DBT_DEVTYP_HANDLE. */
    HANDLE dbch_handle;
    HDEVNOTIFY dbch_hdevnotify;
    GUID dbch_eventguid;
    LONG dbch_nameoffset;
    BYTE dbch_data[1];
} DEV_BROADCAST_HANDLE, *PDEV_BROADCAST_HANDLE;

#define DEV_BROADCAST_DEVICEINTERFACE DEV_BROADCAST_DEVICEINTERFACE_W
#define PDEV_BROADCAST_DEVICEINTERFACE PDEV_BROADCAST_DEVICEINTERFACE_W
