// One value line of a .reg file, as the Windows registry editor writes and reads it:
//
//   "LogLevel"=dword:00020001
//   @="the default value"
//   "Path"="c:\\velmora\\\"quoted\""
//   "Blob"=hex:00,ff,10
//   "Dirs"=hex(7):61,00,00,00,00,00     (the type number in hex)
//   "Gone"=-                             (deletes the value)
//
// Names and strings escape only \\ and \". Lines are UTF-16 text; a line that continues on the
// next ones (a trailing backslash) is joined before it comes here.
#pragma once

#include "velm/win32/registry.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmreg {

// "REGEDIT4" files hold the strings of hex(1), hex(2) and hex(7) data as ANSI bytes.
enum class RegVersion { Regedit4, Version5 };

struct ImportedValue {
    velm::win32::registry::Value value;
    bool remove = false; // "name"=-
};

struct ValueLine {
    std::u16string name; // @ or "name"
    std::u16string data; // after the =
};

// Why a key or value name cannot stand in a .reg file, or nothing: a line break would end its
// line, and a NUL, which names may hold in the store, is where the registry functions (and so
// an import) end a name.
std::optional<std::string> unwritable_name(std::u16string_view name);
// The name as UTF-8 for a message, with line breaks and NULs shown as \r, \n and \0.
std::string printable_name(std::u16string_view name);

// The shortest form that gives the value back byte for byte (hex(N) when no typed form does);
// none when the name is unwritable.
std::optional<ValueLine> format_value(const velm::win32::registry::Value& value);

// False with a message for a line that is not NAME=DATA.
bool parse_value(std::u16string_view line, RegVersion version, ImportedValue* value,
                 std::string* error);

// Text in the ANSI code page as UTF-16: UTF-8 when it is valid UTF-8, else Latin-1.
std::u16string ansi_to_utf16(std::string_view text);

} // namespace velmreg
