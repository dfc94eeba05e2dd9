// The request codes and interface of the kernel layer's test driver.
#pragma once

#include "velm_basetypes.h"
#include "winioctl.h"

DEFINE_GUID(GUID_DEVINTERFACE_VTEST, 0x6a1f30c2, 0x4d1b, 0x4e57, 0x9a, 0x33, 0x5c, 0x0e, 0x21, 0x7d,
            0x88, 0x41);

#define IOCTL_TEST_ECHO CTL_CODE(0x9000, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_TEST_FILL CTL_CODE(0x9000, 0x802, METHOD_OUT_DIRECT, FILE_ANY_ACCESS)
#define IOCTL_TEST_HOLD CTL_CODE(0x9000, 0x803, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_TEST_RELEASE CTL_CODE(0x9000, 0x804, METHOD_BUFFERED, FILE_ANY_ACCESS)
