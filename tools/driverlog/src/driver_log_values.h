// The driver's log settings as the dialog keeps them: seven values of the driver's Parameters
// key, each a REG_DWORD, with the defaults a value takes when it cannot be read.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string_view>

struct DriverLogValues {
    DWORD LogEnabled = 0;
    DWORD LogLevel = 0;
    DWORD LogOutput = 1; // 1 debugger, 2 file, 3 memory ring
    DWORD BuffSize = 0x100000;
    DWORD DeleteOld = 1;
    DWORD IgnoreCL_RTS_0 = 0;
    DWORD IgnoreCL_RTS_1 = 0;
};

struct DriverLogValueName {
    const WCHAR* name;
    DWORD DriverLogValues::*field;
};

// In the order they are read and written.
inline constexpr std::array<DriverLogValueName, 7> kDriverLogValueNames{{
    {u"LogEnabled", &DriverLogValues::LogEnabled},
    {u"LogLevel", &DriverLogValues::LogLevel},
    {u"LogOutput", &DriverLogValues::LogOutput},
    {u"BuffSize", &DriverLogValues::BuffSize},
    {u"DeleteOld", &DriverLogValues::DeleteOld},
    {u"IgnoreCL_RTS_0", &DriverLogValues::IgnoreCL_RTS_0},
    {u"IgnoreCL_RTS_1", &DriverLogValues::IgnoreCL_RTS_1},
}};

// The largest buffer size in kB whose byte count fits 32 bits.
inline constexpr long long kMaxBuffSizeKb = 0x3FFFFF;

// BuffSize from the edit's text: its leading decimal number (after blanks, with an optional
// sign) in kB, 0 when the text has no digits; nothing when the number lies outside 0 to
// kMaxBuffSizeKb.
std::optional<DWORD> buff_size_from_text(std::u16string_view text);
