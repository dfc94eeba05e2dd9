// The main queue's callbacks and the caller-context step in front of it.
#pragma once

#include "camera_events.h"
#include "device_context.h"

EVT_WDF_IO_QUEUE_IO_DEVICE_CONTROL VelmMAIN_EvtDeviceControl;
EVT_WDF_IO_QUEUE_IO_CANCELED_ON_QUEUE VelmMAIN_EvtIoCanceledOnQueue;
EVT_WDF_IO_QUEUE_IO_READ VelmMAIN_EvtIoRead;
EVT_WDF_IO_QUEUE_IO_WRITE VelmMAIN_IoWrite;
// Runs on the caller's thread before the request enters the serialised queue.
EVT_WDF_IO_IN_CALLER_CONTEXT VelmEvtIoInCallerContext;
