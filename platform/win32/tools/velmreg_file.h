// The .reg files of export and import, in the Windows registry editor's format:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Bramel\Velmora]
//   "LogLevel"=dword:00020001
//   "Dirs"=hex(7):63,00,3a,00,5c,00,61,00,00,00,63,00,3a,00,5c,00,62,00,00,00,00,\ (wrapped)
//     00
//   "Gone"=-
//
//   [-HKEY_CURRENT_USER\Software\Old]
//
// Version 5.00 files are UTF-16LE with a byte order mark; "REGEDIT4" files are ANSI text. Lines
// end in CR LF or LF; a trailing backslash continues a line on the next, whose leading blanks are
// dropped; lines starting with ";" are comments. Files without a header line are read as the
// earlier velmreg exports (velmreg_legacy.h). Exports are version 5.00 files.
#pragma once

#include "velmreg_value.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmreg {

struct ImportedKey {
    std::u16string path;
    bool remove = false; // [-KEY]: the key and all its subkeys
    std::vector<ImportedValue> values;
};

// The bytes of a version 5.00 file holding the keys; false with a message when a key or value
// name holds a line break, which no .reg line can carry.
bool write_reg_file(const std::vector<velm::win32::registry::KeyValues>& tree, std::string* bytes,
                    std::string* error);

// Reads a whole file; false with "line N: ..." in error.
bool parse_import(std::string_view bytes, std::vector<ImportedKey>* keys, std::string* error);

} // namespace velmreg
