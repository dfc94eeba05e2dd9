// The export file: UTF-8 text, one key header and one value per line.
//
//   ; comment
//   [HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\VELMKD\Parameters]
//   "LogLevel"=REG_DWORD:0x00020001
//   @=REG_SZ:"the default value"
//   "Dirs"=REG_MULTI_SZ:"c:\\a","c:\\b"
//   "Blob"=REG_BINARY:00,ff,10
//   "Odd"=hex(1):61,00
//
// Names and strings are quoted, with \\, \" and \uXXXX (any UTF-16 code unit) as escapes.
// Data that the typed form cannot give back byte for byte is written as hex(TYPE).
#pragma once

#include "velm/win32/registry.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace velmreg {

// Writes the key, its values and all its subkeys.
LONG export_tree(velm::win32::registry::KeyId key, std::ostream& out);

struct ImportedKey {
    std::u16string path;
    std::vector<velm::win32::registry::Value> values;
};

// Reads a whole export file; false with "line N: ..." in error.
bool parse_import(std::istream& in, std::vector<ImportedKey>* keys, std::string* error);

} // namespace velmreg
