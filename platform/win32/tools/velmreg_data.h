// Value types and data as velmreg's command line reads and shows them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmreg {

using Bytes = std::vector<BYTE>;

// UTF-16 code units of string data (an odd last byte is dropped) and back.
std::u16string units_of(const Bytes& data);
Bytes bytes_of(std::u16string_view units);

// The strings of REG_MULTI_SZ data, up to its final terminator.
std::vector<std::u16string> split_multi(const Bytes& data);

// "REG_SZ", "REG_DWORD", ... (case-insensitive) and back; other types show as "REG_<number>".
std::optional<DWORD> type_from_name(std::string_view name);
std::string type_name(DWORD type);

// The /d argument of `add`: text for REG_SZ and REG_EXPAND_SZ; decimal or 0x-hex numbers for
// REG_DWORD and REG_QWORD; "\0"-separated strings for REG_MULTI_SZ; hex digits for
// REG_BINARY and REG_NONE. False with a message for bad data.
bool data_from_argument(DWORD type, std::string_view text, Bytes* data, std::string* error);

// The data as `query` shows it.
std::string display(DWORD type, const Bytes& data);

// Hex digits, two per byte, optionally separated.
std::string hex(const Bytes& data, std::string_view separator);
bool parse_hex(std::string_view text, char separator, Bytes* data);

} // namespace velmreg
