/*
 * Turns the names callers use into what the store looks up. A full path goes through parse_hive,
 * which tries the kernel's form first and then the long and short hive names, and yields a hive
 * and the rest of the path. That rest is cut into components by split_path, and fold_key makes the
 * byte string under which each one is matched without regard to case. The returned views point
 * into the caller's string, which must outlive them.
 */
#include "registry_names.h"

#include "path_case.h"

namespace velm::win32::registry::detail {
namespace {

bool iequal(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold_case(a[i]) != fold_case(b[i]))
            return false;
    return true;
}

struct HiveName {
    std::u16string_view name;
    Hive hive;
};

constexpr HiveName kHiveNames[] = {
    {u"HKEY_LOCAL_MACHINE", Hive::LocalMachine},
    {u"HKLM", Hive::LocalMachine},
    {u"HKEY_CURRENT_USER", Hive::CurrentUser},
    {u"HKCU", Hive::CurrentUser},
    {u"HKEY_USERS", Hive::Users},
    {u"HKU", Hive::Users},
    {u"HKEY_CLASSES_ROOT", Hive::ClassesRoot},
    {u"HKCR", Hive::ClassesRoot},
};

// "\Registry\Machine\..." and "\Registry\User\..." as the kernel names them.
bool parse_kernel_hive(std::u16string_view path, Hive* hive, std::u16string_view* rest) {
    auto parts = split_path(path);
    if (path.empty() || path[0] != u'\\' || parts.size() < 2 || !iequal(parts[0], u"Registry"))
        return false;
    if (iequal(parts[1], u"Machine"))
        *hive = Hive::LocalMachine;
    else if (iequal(parts[1], u"User"))
        *hive = Hive::Users;
    else
        return false;
    // The parts are views into path, so pointer distance gives the offset:
    // "\Registry\Machine\Soft" has its end at 17, and the rest is "\Soft".
    size_t end = size_t(parts[1].data() + parts[1].size() - path.data());
    *rest = path.substr(end);
    return true;
}

} // namespace

std::string fold_key(std::u16string_view name) {
    std::string out;
    out.reserve(name.size() * 2);
    for (char16_t c : name) {
        // The high byte goes first: 0x0041 becomes the bytes 00 41.
        char16_t u = fold_case(c);
        out += char(u >> 8);
        out += char(u & 0xFF);
    }
    return out;
}

std::vector<std::u16string_view> split_path(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    while (!path.empty()) {
        size_t cut = path.find(u'\\');
        std::u16string_view part = path.substr(0, cut);
        if (!part.empty())
            parts.push_back(part);
        if (cut == std::u16string_view::npos)
            break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

std::u16string_view hive_root_name(Hive hive) {
    switch (hive) {
    case Hive::CurrentUser:
        return u"HKEY_CURRENT_USER";
    case Hive::Users:
        return u"HKEY_USERS";
    // ClassesRoot lands here too, as hive_id walks from this root to its key.
    default:
        return u"HKEY_LOCAL_MACHINE";
    }
}

bool parse_hive(std::u16string_view full_path, Hive* hive, std::u16string_view* rest) {
    if (parse_kernel_hive(full_path, hive, rest))
        return true;
    std::u16string_view first = full_path.substr(0, full_path.find(u'\\'));
    for (const auto& h : kHiveNames) {
        // The whole first component must match, so "HKLMX" is not HKLM. The rest keeps its leading
        // backslash, which split_path skips.
        if (iequal(first, h.name)) {
            *hive = h.hive;
            *rest = full_path.substr(first.size());
            return true;
        }
    }
    return false;
}

} // namespace velm::win32::registry::detail
