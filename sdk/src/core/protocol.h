// The driver protocol and the SDK's C interface together.
#pragma once

#include <windows.h>

#include "velm_ioctl.h"

#include "ORVSDI.h"
