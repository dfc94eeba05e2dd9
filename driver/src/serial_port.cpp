// COM ports on this card: the standard serial requests are refused and no child device exists.
#include "serial_port.h"

#include "request_completion.h"

void VelmSerial_DeviceControl(PVELM_DEVICE_CONTEXT, WDFREQUEST request, ULONG) {
    Velm_CompleteRequest(request, STATUS_NOT_SUPPORTED, 0);
}

void VelmSerial_EnsureChild(PVELM_DEVICE_CONTEXT) {}

void VelmSerial_MarkChildMissing(PVELM_DEVICE_CONTEXT) {}
