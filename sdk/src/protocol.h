// The driver protocol and the SDK's C interface together. The protocol header comes first: its
// DMA_STATUS enumerators share their names with the interface's frame-status macros.
#pragma once

#include <windows.h>

#include "velm_ioctl.h"

#include "ORVSDI.h"
