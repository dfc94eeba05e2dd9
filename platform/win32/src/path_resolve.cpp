#include "path_resolve.h"

#include "velm/win32/devio.h"
#include "velm/win32/paths.h"
#include "velm/win32/text.h"

#include <unistd.h>

#include <vector>

namespace velm::win32 {
namespace {

bool is_separator(char16_t c) {
    return c == u'\\' || c == u'/';
}

template <class Char> bool has_drive(std::basic_string_view<Char> p) {
    return p.size() >= 2 && p[1] == Char(':') &&
           ((p[0] >= Char('a') && p[0] <= Char('z')) || (p[0] >= Char('A') && p[0] <= Char('Z')));
}
bool has_drive(std::u16string_view p) {
    return has_drive<char16_t>(p);
}

bool is_unc(std::u16string_view p) {
    return p.size() >= 2 && is_separator(p[0]) && is_separator(p[1]);
}

char16_t upper_drive(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
}

// Joins root and the components of rest, resolving "." and ".."; keeps a trailing separator.
std::u16string normalise(std::u16string root, std::u16string_view rest, char16_t sep) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !is_separator(rest[i]))
            continue;
        auto part = rest.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == u".")
            continue;
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::u16string out = std::move(root);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += sep;
        out += parts[i];
    }
    if (!parts.empty() && !rest.empty() && is_separator(rest.back()))
        out += sep;
    return out;
}

std::u16string from_drive(char16_t drive, std::u16string_view rest) {
    return normalise(std::u16string{upper_drive(drive), u':', u'\\'}, rest, u'\\');
}

std::u16string from_posix(std::u16string_view rest) {
    return normalise(u"/", rest, u'/');
}

// The NT spellings of a drive path: \??\C:\x, \\?\C:\x, \\.\C:\x and \DosDevices\C:\x.
std::u16string_view without_nt_prefix(std::u16string_view p) {
    for (std::u16string_view prefix : {u"\\??\\", u"\\\\?\\", u"\\\\.\\", u"\\DosDevices\\"})
        if (p.starts_with(prefix) && has_drive(p.substr(prefix.size())))
            return p.substr(prefix.size());
    return p;
}

// POSIX paths, and relative paths while the current directory is not on drive C:, keep their
// bytes: the host resolves them as a POSIX program's paths.
template <class Char> bool kept_as_is(std::basic_string_view<Char> p) {
    if (p.empty() || p[0] == Char('/'))
        return true;
    if (p[0] == Char('\\') || has_drive(p))
        return false;
    return !has_drive(current_directory());
}

std::filesystem::path with_slashes(std::string s) {
    for (char& ch : s)
        if (ch == '\\')
            ch = '/';
    return s;
}

// The host path of a full drive path (X:\... from full_path): every drive is C:.
std::filesystem::path on_drive_c(std::u16string_view full) {
    auto rest = full.substr(3);
    return rest.empty() ? drive_c() : drive_c() / with_slashes(to_utf8(rest));
}

} // namespace

std::u16string current_directory() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    auto c = std::filesystem::weakly_canonical(drive_c(), ec);
    auto rel = cwd.lexically_relative(c);
    if (!rel.empty() && *rel.begin() != "..") {
        std::u16string inside = to_utf16(rel == "." ? std::string() : rel.string());
        return from_drive(u'C', inside);
    }
    return to_utf16(cwd.string());
}

std::u16string full_path(std::u16string_view p) {
    if (p.empty() || is_device_path(p))
        return std::u16string(p);
    if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\')
        return u"\\\\" + normalise(u"", p.substr(2), u'\\'); // UNC: no current directory
    if (has_drive(p))
        return from_drive(p[0], p.substr(2));
    if (p[0] == u'/')
        return from_posix(p);
    if (is_separator(p[0])) // rooted on the current drive: C:, the only drive
        return from_drive(u'C', p);
    std::u16string cwd = current_directory();
    return has_drive(cwd) ? from_drive(cwd[0], cwd.substr(2) + u"\\" + std::u16string(p))
                          : from_posix(cwd + u"/" + std::u16string(p));
}

bool is_fully_qualified(std::u16string_view p) {
    return (has_drive(p) && p.size() >= 3 && is_separator(p[2])) ||
           (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') || (!p.empty() && p[0] == u'/');
}

std::filesystem::path map_path(std::u16string_view p) {
    p = without_nt_prefix(p);
    if (kept_as_is(p))
        return with_slashes(to_utf8(p));
    if (is_unc(p))
        return {}; // no network: names no host file
    return on_drive_c(full_path(p));
}

std::filesystem::path map_path(std::string_view p) {
    if (kept_as_is(p))
        return with_slashes(std::string(p));
    return map_path(std::u16string_view(to_utf16(p)));
}

} // namespace velm::win32
