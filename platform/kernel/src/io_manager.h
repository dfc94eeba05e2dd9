// The I/O manager: file objects opened on device paths, requests built from callers' buffers,
// completion back to the caller, cancellation, and close.
#pragma once

#include "wdf_device.h"

namespace velm::kernel {

NTSTATUS io_open(const std::u16string& nt_path, KPROCESSOR_MODE mode, uint64_t* file);
void io_close(uint64_t file);
NTSTATUS io_submit(uint64_t file, uint64_t request_id, const win32::DeviceIoRequest& request,
                   win32::DeviceIoCompletion* completion);
void io_cancel(uint64_t file, uint64_t request_id);
// Closes every file still open (kernel shutdown).
void io_close_all();

// Whether a kernel file name lies in the object namespace rather than on a drive.
bool is_device_name(std::u16string_view name);
// Opens a kernel-mode handle on the device a namespace name leads to (STATUS_OBJECT_NAME_NOT_FOUND
// when none does); ZwClose closes it.
NTSTATUS open_device_handle(const std::u16string& name, PHANDLE handle);

} // namespace velm::kernel
