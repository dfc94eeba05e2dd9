// One standard serial request on a COM handle, as the comm functions send it.
#pragma once

#include "handleapi.h"
#include "ioapiset.h"

// The request codes and records come from the one definition the kernel layer also uses.
#include "../../kernel/include/ntddser.h"

namespace velm::win32 {

// DeviceIoControl without an OVERLAPPED: TRUE when the request succeeded, else the last error
// is set.
inline BOOL comm_request(HANDLE file, DWORD code, const void* in, DWORD in_size, void* out,
                         DWORD out_size) {
    DWORD returned = 0;
    return DeviceIoControl(file, code, const_cast<void*>(in), in_size, out, out_size, &returned,
                           nullptr);
}

inline BOOL comm_request(HANDLE file, DWORD code) {
    return comm_request(file, code, nullptr, 0, nullptr, 0);
}

} // namespace velm::win32
