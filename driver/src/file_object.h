// Handles: board handles and COM-port handles (opened through the UART interface).
#pragma once

#include "device_context.h"

EVT_WDF_DEVICE_FILE_CREATE VelmMAIN_EvtDeviceFileCreate;
EVT_WDF_FILE_CLOSE VelmMAIN_EvtDeviceFileClose;
