// The records of the interface keep the sizes that clients and the driver protocol rely on.
#include "ORVSDI.h"

#include <cstddef>

static_assert(sizeof(ORVSDI_CameraStatus) == 16);
static_assert(sizeof(ORVSDI_CameraData) == 28);
static_assert(sizeof(ORVSDI_CSC) == 56);
static_assert(offsetof(ORVSDI_CSC, RedGain) == 44);
static_assert(sizeof(ORVSDI_LUT) == 1024);
static_assert(sizeof(ORVSDI_GrabStat) == 20);
