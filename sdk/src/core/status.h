// The internal status word: the Win32 error of the failing call in bits 0-15, the low byte of the
// driver's non-zero Result in bits 16-23, the status byte that the exports return in bits 24-31.
#pragma once

#include <windows.h>

namespace orvsdi {

using StatusWord = DWORD;

constexpr BYTE status_byte(StatusWord word) {
    return static_cast<BYTE>(word >> 24);
}

constexpr StatusWord make_status(BYTE status, DWORD win32_error = 0, DWORD result = 0) {
    return (static_cast<DWORD>(status) << 24) | ((result & 0xFFu) << 16) | (win32_error & 0xFFFFu);
}

// The status byte of a failed system call or driver request.
constexpr BYTE status_of_win32_error(DWORD error) {
    switch (error) {
    case 0:
        return 0;
    case ERROR_ACCESS_DENIED:
        return 4;
    case ERROR_NOT_SUPPORTED:
        return 254;
    default:
        return 255;
    }
}

// The outcome of a driver request: its Win32 error, or the driver's Result when it answered.
constexpr StatusWord status_of_request(DWORD win32_error, DWORD result) {
    if (win32_error != 0)
        return make_status(status_of_win32_error(win32_error), win32_error);
    if (result != 0)
        return make_status(255, 0, result);
    return 0;
}

} // namespace orvsdi
