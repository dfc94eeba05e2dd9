// velmreg: reads and sets values of the registry store by hand.
#include "velmreg_commands.h"

#include <cstring>
#include <iostream>
#include <string_view>

namespace {

// A raw string, so the backslashes and quotes of the sample file print exactly as typed here. A
// closing parenthesis directly followed by a double quote would end the literal early, so the text
// must not contain that pair.
constexpr const char* kHelp = R"(usage:
  velmreg query  KEY [/v NAME]
  velmreg add    KEY [/v NAME] [/t TYPE] [/d DATA] [/f]
  velmreg delete KEY [/v NAME] [/f]
  velmreg export KEY FILE
  velmreg import FILE

KEY   a key path starting with HKLM, HKCU, HKCR, HKU or their long names
      (HKEY_LOCAL_MACHINE, ...), e.g. HKLM\SYSTEM\CurrentControlSet\Services\VELMKD\Parameters
/v    the value's name; "" names the default value. Without /v, query lists the key,
      add only creates the key and delete removes the key with all its subkeys.
/t    REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_BINARY, REG_DWORD, REG_QWORD, REG_NONE
/d    the data: text for REG_SZ and REG_EXPAND_SZ; decimal or 0x-hex for REG_DWORD and
      REG_QWORD; strings separated by \0 for REG_MULTI_SZ; hex digits (e.g. 00ff10) for
      REG_BINARY and REG_NONE
/f    add: overwrite an existing value; delete: accepted, nothing is asked

export writes the key with all its subkeys to a .reg file of the Windows registry editor
(version 5.00: UTF-16LE with a byte order mark, CR LF line ends); import reads such files and
REGEDIT4 files, creates the keys and sets the values they name (other values stay):
  Windows Registry Editor Version 5.00

  [HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\VELMKD\Parameters]
  "LogLevel"=dword:00020001
  @="the default value"
  "Path"="c:\\velmora\\\"quoted\""
  "Blob"=hex:00,ff,10
  "Dirs"=hex(7):61,00,00,00,62,00,00,00,00,\
    00
  "Old"=-
  [-HKEY_CURRENT_USER\Software\Old]
"string" is REG_SZ (\\ and \" are its only escapes), dword: REG_DWORD, hex: REG_BINARY and
hex(N): any type N (in hex: 2 REG_EXPAND_SZ, 7 REG_MULTI_SZ, b REG_QWORD, 0 REG_NONE) with its
bytes. "NAME"=- deletes a value, [-KEY] a key with its subkeys; @ is the default value; a
trailing backslash continues a line; lines starting with ; are comments. Exports give every
value back byte for byte (hex(N) where a typed form cannot), and read the key in one
transaction. Files of earlier velmreg exports (UTF-8, REG_xxx: forms) still import. As on
Windows, keys lie at most 512 levels below their hive, and a NUL ends a name: a deeper key, or a
key or value name holding a NUL, is refused.

Exit code: 0 on success, 1 on any failure.
)";

// Hands back the exit code 1, so main can report a bad command line and leave in one return
// statement. The text goes to stderr and keeps stdout for results.
int usage(const std::string& message) {
    std::cerr << "velmreg: " << message << "\n(velmreg --help shows the usage)\n";
    return 1;
}

// Reads the options after KEY; false with a message for anything unknown.
bool parse_options(int argc, char** argv, int first, velmreg::Arguments* args, std::string* error) {
    // Fields are filled as options are met, so args may be partly set when this returns false. A
    // repeated option overwrites the earlier one.
    for (int i = first; i < argc; ++i) {
        std::string_view option = argv[i];
        // Options match exactly, including case. The pointer is null both for /f, which takes no
        // value, and for unknown options.
        std::optional<std::string>* target = option == "/v"   ? &args->value
                                             : option == "/t" ? &args->type
                                             : option == "/d" ? &args->data
                                                              : nullptr;
        // Must be tested before the null check below, which would otherwise reject /f as unknown.
        if (option == "/f") {
            args->force = true;
        } else if (!target) {
            *error = "unknown option " + std::string(option);
            return false;
        } else if (i + 1 == argc) {
            *error = std::string(option) + " needs a value";
            // The argument after an option is taken as it stands, even if it looks like an option:
            // "/v /f" names a value "/f" and does not set force.
            return false;
        } else {
            *target = argv[++i];
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage("no command");
    // Only a view into argv, which outlives every use in main.
    std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "/?") {
        std::cout << kHelp;
        return 0;
    }
    velmreg::Arguments args;
    args.command = command;
    std::string error;
    if (command == "export" || command == "import") {
        // argc also counts the program name and the command, so "velmreg export KEY FILE" makes 4
        // and "velmreg import FILE" makes 3. The count must match exactly because neither command
        // takes options.
        int needed = command == "export" ? 4 : 3;
        if (argc != needed)
            return usage(command == "export" ? "export needs KEY and FILE" : "import needs FILE");
        // For import this is the file to read, and run_import takes it from key; file then stays
        // empty.
        args.key = argv[2];
        args.file = command == "export" ? argv[3] : "";
        return command == "export" ? velmreg::run_export(args) : velmreg::run_import(args);
    }
    // Checked before KEY is required, so a mistyped command is reported as such even when it
    // stands alone.
    if (command != "query" && command != "add" && command != "delete")
        return usage("unknown command " + std::string(command));
    if (argc < 3)
        return usage(std::string(command) + " needs KEY");
    args.key = argv[2];
    if (!parse_options(argc, argv, 3, &args, &error))
        return usage(error);
    // Tests whether the options were given, not what they hold, so an empty /d "" is refused here
    // too.
    if (command != "add" && (args.type || args.data))
        return usage("/t and /d belong to add");
    if (command == "query")
        return velmreg::run_query(args);
    // Only add and delete are left at this point, since query has returned and other commands were
    // turned away above.
    return command == "add" ? velmreg::run_add(args) : velmreg::run_delete(args);
}
