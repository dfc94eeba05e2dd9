// Kernel handles (threads, registry keys, files, device files) live in the process handle table
// of the user-mode layer; ZwClose removes them like CloseHandle.
#pragma once

#include "ntddk.h"

#include "velm/win32/object.h"

namespace velm::kernel {

class KernelHandle : public win32::Object {};

template <class T> T* kernel_handle_as(HANDLE handle, std::shared_ptr<win32::Object>* keep) {
    *keep = win32::lookup_handle(handle);
    return dynamic_cast<T*>(keep->get());
}

} // namespace velm::kernel
