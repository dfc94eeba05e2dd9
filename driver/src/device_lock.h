// The device's synchronization lock, held for a scope by passive-level code that shares state
// with the request handlers, the DPC and the timers.
#pragma once

#include "device_context.h"

class DeviceLock {
public:
    explicit DeviceLock(PVELM_DEVICE_CONTEXT ctx) : device_(ctx->Device) {
        WdfObjectAcquireLock((WDFOBJECT)device_);
    }
    ~DeviceLock() { WdfObjectReleaseLock((WDFOBJECT)device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    WDFDEVICE device_;
};
