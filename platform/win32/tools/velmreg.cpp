// velmreg: reads and sets values of the registry store by hand.
#include "velmreg_commands.h"

#include <cstring>
#include <iostream>
#include <string_view>

namespace {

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

Export files are UTF-8 text; export writes the key and all its subkeys, import creates the
keys and sets the values it names (other values stay):
  ; comment
  [HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\VELMKD\Parameters]
  "LogLevel"=REG_DWORD:0x00020001
  @=REG_SZ:"the default value"
  "Dirs"=REG_MULTI_SZ:"c:\\a","c:\\b"
  "Blob"=REG_BINARY:00,ff,10
  "Odd"=hex(1):61,00
Names and strings are quoted; \\, \" and \uXXXX (a UTF-16 code unit) are their escapes.
Data that a typed form cannot give back byte for byte is written as hex(TYPE NUMBER).

Exit code: 0 on success, 1 on any failure.
)";

int usage(const std::string& message) {
    std::cerr << "velmreg: " << message << "\n(velmreg --help shows the usage)\n";
    return 1;
}

// Reads the options after KEY; false with a message for anything unknown.
bool parse_options(int argc, char** argv, int first, velmreg::Arguments* args, std::string* error) {
    for (int i = first; i < argc; ++i) {
        std::string_view option = argv[i];
        std::optional<std::string>* target = option == "/v"   ? &args->value
                                             : option == "/t" ? &args->type
                                             : option == "/d" ? &args->data
                                                              : nullptr;
        if (option == "/f") {
            args->force = true;
        } else if (!target) {
            *error = "unknown option " + std::string(option);
            return false;
        } else if (i + 1 == argc) {
            *error = std::string(option) + " needs a value";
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
    std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "/?") {
        std::cout << kHelp;
        return 0;
    }
    velmreg::Arguments args;
    args.command = command;
    std::string error;
    if (command == "export" || command == "import") {
        int needed = command == "export" ? 4 : 3;
        if (argc != needed)
            return usage(command == "export" ? "export needs KEY and FILE" : "import needs FILE");
        args.key = argv[2];
        args.file = command == "export" ? argv[3] : "";
        return command == "export" ? velmreg::run_export(args) : velmreg::run_import(args);
    }
    if (command != "query" && command != "add" && command != "delete")
        return usage("unknown command " + std::string(command));
    if (argc < 3)
        return usage(std::string(command) + " needs KEY");
    args.key = argv[2];
    if (!parse_options(argc, argv, 3, &args, &error))
        return usage(error);
    if (command != "add" && (args.type || args.data))
        return usage("/t and /d belong to add");
    if (command == "query")
        return velmreg::run_query(args);
    return command == "add" ? velmreg::run_add(args) : velmreg::run_delete(args);
}
