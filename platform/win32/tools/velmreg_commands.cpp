/*
 * Carries out the commands on the registry store and turns each outcome into printed text and an
 * exit code. Commands that name a KEY first resolve it through one shared helper, then pass the
 * resulting key to the registry calls; names and paths are UTF-8 on the command line and UTF-16 in
 * those calls. Export collects the whole tree and its file image before touching the output file.
 * Import parses the whole file before changing a key, then applies its sections in file order and
 * stops at the first failure.
 */
#include "velmreg_commands.h"

#include "velmreg_data.h"
#include "velmreg_file.h"

#include "velm/win32/registry.h"
#include "velm/win32/text.h"

#include <fstream>
#include <iostream>
#include <iterator>

using velm::win32::to_utf16;
using velm::win32::to_utf8;
namespace registry = velm::win32::registry;

namespace velmreg {
namespace {

// Returns the exit code 1 so that callers can report and return in one statement.
int fail(const std::string& message) {
    std::cerr << "velmreg: " << message << "\n";
    return 1;
}

// Codes without wording of their own keep their number, so 87 becomes "error 87".
std::string why(LONG error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return "not found";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_FILENAME_EXCED_RANGE:
        return "more than " + std::to_string(registry::kMaxKeyDepth) + " levels deep";
    case ERROR_BAD_PATHNAME:
        return "unknown root key (use HKLM, HKCU, HKCR, HKU or HKEY_LOCAL_MACHINE, ...)";
    default:
        return "error " + std::to_string(error);
    }
}

// Opens (or creates) the key of a KEY argument; prints the failure.
bool open(const std::string& path, bool create, registry::KeyId* key) {
    std::u16string wide = to_utf16(path);
    LONG result = create ? registry::create_key(wide, key) : registry::open_key(wide, key);
    if (result != ERROR_SUCCESS)
        fail("key " + path + ": " + why(result));
    // The failure is already printed here, so callers just return 1 without a message of their
    // own.
    return result == ERROR_SUCCESS;
}

void print_value(const registry::Value& v) {
    std::cout << "    " << (v.name.empty() ? "(Default)" : to_utf8(v.name)) << "    "
              << type_name(v.type) << "    " << display(v.type, v.data) << "\n";
}

int list_key(registry::KeyId key) {
    std::u16string path;
    // The heading and the subkey lines use the path the store reports for the key, not the text
    // the user typed.
    registry::key_path(key, &path);
    std::cout << to_utf8(path) << "\n";
    registry::Value value;
    for (DWORD i = 0; registry::enum_value(key, i, &value) == ERROR_SUCCESS; ++i)
        print_value(value);
    std::cout << "\n";
    std::u16string name;
    // Lists direct subkeys only; their values and deeper levels are not visited.
    for (DWORD i = 0; registry::enum_subkey(key, i, &name) == ERROR_SUCCESS; ++i)
        std::cout << to_utf8(path) << "\\" << to_utf8(name) << "\n";
    return 0;
}

// Carries out one [KEY] or [-KEY] section of an import file.
int import_key(const ImportedKey& imported) {
    std::string path = to_utf8(imported.path);
    registry::KeyId key = 0;
    if (imported.remove) {
        LONG result = registry::open_key(imported.path, &key);
        if (result == ERROR_SUCCESS)
            result = registry::delete_tree(key, true);
        // A key that is already absent counts as deleted, so a file with [-KEY] sections can be
        // imported again.
        bool gone = result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
        return gone ? 0 : fail("key " + path + ": " + why(result));
    }
    // Creates the key if needed, so a section without values still leaves its key behind.
    if (!open(path, true, &key))
        return 1;
    // Entries apply in order, so a later entry for the same name wins. Those applied before a
    // failure stay in place.
    for (const auto& [v, remove] : imported.values) {
        LONG result = remove
                          ? registry::delete_value(key, v.name)
                          : registry::set_value(key, v.name, v.type, v.data.data(), v.data.size());
        // Deleting a value that does not exist is accepted, as for keys above; a not-found result
        // from set_value is still a failure.
        if (result != ERROR_SUCCESS && !(remove && result == ERROR_FILE_NOT_FOUND))
            return fail(path + ": " + why(result));
    }
    return 0;
}

} // namespace

int run_query(const Arguments& args) {
    registry::KeyId key = 0;
    if (!open(args.key, false, &key))
        return 1;
    // A missing /v lists the key, while /v "" is present but empty and queries the default value.
    if (!args.value)
        return list_key(key);
    registry::Value value;
    LONG result = registry::query_value(key, to_utf16(*args.value), &value);
    if (result != ERROR_SUCCESS)
        return fail("value \"" + *args.value + "\": " + why(result));
    std::cout << args.key << "\n";
    print_value(value);
    return 0;
}

int run_add(const Arguments& args) {
    std::optional<DWORD> type = type_from_name(args.type.value_or("REG_SZ"));
    // Reading args.type here is valid because the fallback REG_SZ is in the type table: only a
    // name the user gave can fail.
    if (!type)
        return fail("unknown type " + *args.type +
                    " (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_BINARY, REG_DWORD, REG_QWORD, "
                    "REG_NONE)");
    if (!args.value && (args.type || args.data))
        return fail("/t and /d need /v NAME");
    // Without /d a number becomes 0, since empty text is not a valid number. Other types start
    // from empty text: one NUL for REG_SZ, no bytes for REG_BINARY.
    bool number = *type == REG_DWORD || *type == REG_QWORD;
    Bytes data;
    std::string error;
    // Converted before the key is opened, so bad data does not leave a newly created key behind.
    if (!data_from_argument(*type, args.data.value_or(number ? "0" : ""), &data, &error))
        return fail(error);
    registry::KeyId key = 0;
    if (!open(args.key, true, &key))
        return 1;
    if (!args.value)
        return 0;
    registry::Value existing;
    std::u16string name = to_utf16(*args.value);
    // Only a successful query blocks the write; the value read is not used otherwise. The key has
    // been created by now even if the add is refused.
    if (!args.force && registry::query_value(key, name, &existing) == ERROR_SUCCESS)
        return fail("value \"" + *args.value + "\" exists; add /f to overwrite it");
    LONG result = registry::set_value(key, name, *type, data.data(), data.size());
    return result == ERROR_SUCCESS ? 0 : fail("value \"" + *args.value + "\": " + why(result));
}

int run_delete(const Arguments& args) {
    registry::KeyId key = 0;
    if (!open(args.key, false, &key))
        return 1;
    // Unlike import, a missing key or value is an error here. The /f flag is not consulted.
    LONG result = args.value ? registry::delete_value(key, to_utf16(*args.value))
                             : registry::delete_tree(key, true);
    return result == ERROR_SUCCESS ? 0 : fail(args.key + ": " + why(result));
}

int run_export(const Arguments& args) {
    registry::KeyId key = 0;
    if (!open(args.key, false, &key))
        return 1;
    std::vector<registry::KeyValues> tree;
    LONG result = registry::read_tree(key, &tree);
    if (result != ERROR_SUCCESS)
        return fail("export of " + args.key + " failed: " + why(result));
    std::string bytes, error;
    // Built fully in memory before the file is opened, because opening truncates: a failure up to
    // here leaves an existing file untouched.
    if (!write_reg_file(tree, &bytes, &error))
        return fail("export of " + args.key + " failed: " + error);
    // Binary mode keeps the bytes as built; text mode on Windows would add a CR before each LF
    // byte and break the UTF-16 text.
    std::ofstream out(args.file, std::ios::binary | std::ios::trunc);
    if (!out)
        return fail("cannot write " + args.file);
    out << bytes;
    // Pushes buffered bytes out now, so that a failed write shows in the stream state tested next.
    out.flush();
    return out ? 0 : fail("cannot write " + args.file);
}

int run_import(const Arguments& args) {
    std::ifstream in(args.key, std::ios::binary);
    if (!in)
        return fail("cannot read " + args.key);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<ImportedKey> keys;
    std::string error;
    // A syntax error anywhere in the file ends the import before the first registry change.
    if (!parse_import(bytes, &keys, &error))
        return fail(args.key + ": " + error);
    // Sections already applied are not rolled back when a later one fails.
    for (const auto& imported : keys)
        if (int code = import_key(imported))
            return code;
    return 0;
}

} // namespace velmreg
