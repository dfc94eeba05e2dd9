// The framework's device-add callback.
#pragma once

#include "device_context.h"

EVT_WDF_DRIVER_DEVICE_ADD VelmEvtDeviceAdd;
