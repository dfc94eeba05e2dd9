// Hardware preparation and release: the card's register windows and its bring-up.
#pragma once

#include "device_context.h"

EVT_WDF_DEVICE_PREPARE_HARDWARE VelmEvtPrepareHardware;
EVT_WDF_DEVICE_RELEASE_HARDWARE VelmEvtReleaseHardware;
