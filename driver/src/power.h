// Power transitions and the queues' stop and resume.
#pragma once

#include "device_context.h"

EVT_WDF_DEVICE_D0_ENTRY VelmEvtDeviceD0Entry;
EVT_WDF_DEVICE_D0_EXIT VelmEvtDeviceD0Exit;
EVT_WDF_DEVICE_SURPRISE_REMOVAL VelmEvtDeviceSurpriseRemoval;
EVT_WDF_IO_QUEUE_IO_STOP VelmMAIN_EvtIoStop;
EVT_WDF_IO_QUEUE_IO_RESUME VelmMAIN_EvtIoResume;
