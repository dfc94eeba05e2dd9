/*
 * Converts registry value data between its raw bytes and the text typed or shown on the command
 * line. One function turns a /d argument into bytes and another turns bytes into display text;
 * both choose the form by value type and share the helpers for UTF-16 strings, little-endian
 * numbers and hex digits. Nothing is kept between calls: the only shared data are constant tables.
 * Parsers report bad input by returning false.
 */
#include "velmreg_data.h"

#include "velm/win32/text.h"

#include <cstring>
#include <limits>

using velm::win32::to_utf16;
using velm::win32::to_utf8;

namespace velmreg {
namespace {

struct TypeName {
    const char* name;
    DWORD type;
};

// Serves both directions of the name lookup. A type missing here cannot be given to add and is
// shown by number.
constexpr TypeName kTypes[] = {
    {"REG_NONE", REG_NONE},     {"REG_SZ", REG_SZ},       {"REG_EXPAND_SZ", REG_EXPAND_SZ},
    {"REG_BINARY", REG_BINARY}, {"REG_DWORD", REG_DWORD}, {"REG_MULTI_SZ", REG_MULTI_SZ},
    {"REG_QWORD", REG_QWORD},
};

// The casts matter: std::toupper is undefined for negative values, which a plain char holds for
// non-ASCII bytes where char is signed.
bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Returns -1 for anything that is not a hex digit; parse_number also uses it for decimal and
// rejects digits not below the base.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decimal, or hexadecimal after "0x"; false when not a number or above max.
bool parse_number(std::string_view text, ULONGLONG max, ULONGLONG* value) {
    int base = 10;
    // Needs at least one character after the prefix. A bare "0x" stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    ULONGLONG v = 0;
    for (char c : text) {
        int d = hex_digit(c);
        // Tests for overflow before multiplying. With the DWORD maximum 4294967295 and v =
        // 429496729, a next digit 5 gives the limit 429496729 and passes, while 6 gives 429496728
        // and is refused.
        if (d < 0 || d >= base || v > (max - ULONGLONG(d)) / ULONGLONG(base))
            return false;
        v = v * ULONGLONG(base) + ULONGLONG(d);
    }
    *value = v;
    return true;
}

// Lowest byte first whatever the host order: 0x00020001 in 4 bytes becomes 01 00 02 00. Size must
// not exceed 8, or the shift would pass the width of the value.
Bytes little_endian(ULONGLONG value, size_t size) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = BYTE(value >> (8 * i));
    return out;
}

ULONGLONG from_little_endian(const Bytes& data) {
    ULONGLONG v = 0;
    // Walks from the last byte, the most significant, to the first. Testing before decrementing
    // keeps the unsigned index from wrapping, and empty data gives 0.
    for (size_t i = data.size(); i-- > 0;)
        v = (v << 8) | data[i];
    return v;
}

// "a\0b" -> a, NUL, b, NUL, NUL
Bytes multi_from_argument(std::string_view text) {
    std::u16string units;
    for (;;) {
        // Searches for the two typed characters backslash and 0, not for a NUL.
        size_t cut = text.find("\\0");
        std::u16string part = to_utf16(text.substr(0, cut));
        // Empty parts are dropped because an empty string would read as the end of the list:
        // a\0\0b stores just a and b.
        if (!part.empty())
            units += part + u'\0';
        if (cut == std::string_view::npos)
            break;
        text.remove_prefix(cut + 2);
    }
    // The extra NUL ends the list; empty text yields this NUL alone, two bytes.
    return bytes_of(units + u'\0');
}

} // namespace

std::u16string units_of(const Bytes& data) {
    std::u16string units(data.size() / 2, u'\0');
    // Copied instead of cast, since a byte buffer is not char16_t storage. Five bytes give two
    // units.
    if (!units.empty())
        std::memcpy(units.data(), data.data(), units.size() * 2);
    return units;
}

// Adds no terminator; callers append the NULs their type needs.
Bytes bytes_of(std::u16string_view units) {
    auto* p = reinterpret_cast<const BYTE*>(units.data());
    return Bytes(p, p + units.size() * 2);
}

std::vector<std::u16string> split_multi(const Bytes& data) {
    std::vector<std::u16string> strings;
    std::u16string units = units_of(data);
    std::u16string_view rest(units);
    // A single remaining NUL is the list's end, not another string. For a NUL b NUL NUL the rest
    // shrinks from 5 units to 3 to 1 and the loop stops with a and b.
    while (rest.size() > 1 || (rest.size() == 1 && rest[0] != u'\0')) {
        // Without a NUL, find returns npos and the minimum takes all that is left, so data lacking
        // its terminator still yields its last string.
        size_t end = std::min(rest.find(u'\0'), rest.size());
        strings.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return strings;
}

std::optional<DWORD> type_from_name(std::string_view name) {
    for (const auto& t : kTypes)
        if (iequal(name, t.name))
            return t.type;
    return std::nullopt;
}

std::string type_name(DWORD type) {
    for (const auto& t : kTypes)
        if (t.type == type)
            return t.name;
    // For example, type 8 shows as REG_8, a form type_from_name does not accept.
    return "REG_" + std::to_string(type);
}

bool data_from_argument(DWORD type, std::string_view text, Bytes* data, std::string* error) {
    ULONGLONG number = 0;
    switch (type) {
    case REG_SZ:
    // The terminating NUL is part of the stored data, so "ab" takes 6 bytes.
    case REG_EXPAND_SZ:
        *data = bytes_of(to_utf16(text) + u'\0');
        return true;
    case REG_MULTI_SZ:
        *data = multi_from_argument(text);
        return true;
    case REG_DWORD:
    case REG_QWORD: {
        ULONGLONG max = type == REG_DWORD ? std::numeric_limits<DWORD>::max()
                                          : std::numeric_limits<ULONGLONG>::max();
        if (!parse_number(text, max, &number)) {
            *error = "not a " + type_name(type) + " number: \"" + std::string(text) + "\"";
            return false;
        }
        *data = little_endian(number, type == REG_DWORD ? 4 : 8);
        return true;
    }
    // Reached for REG_BINARY and REG_NONE; the '\0' separator means the digit pairs follow each
    // other directly.
    default:
        if (!parse_hex(text, '\0', data)) {
            *error = "not hex digits: \"" + std::string(text) + "\"";
            return false;
        }
        return true;
    }
}

std::string display(DWORD type, const Bytes& data) {
    char number[32];
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        std::u16string units = units_of(data);
        // Shows the text up to the first NUL, or all of it when there is none.
        return to_utf8(std::u16string_view(units).substr(0, units.find(u'\0')));
    }
    case REG_MULTI_SZ: {
        std::string out;
        for (const auto& s : split_multi(data))
            out += (out.empty() ? "" : "\\0") + to_utf8(s);
        return out;
    }
    case REG_DWORD:
    case REG_QWORD:
        // Data whose size does not fit its numeric type is shown as plain hex, so a 3-byte
        // REG_DWORD still displays every byte.
        if (data.size() == (type == REG_DWORD ? 4u : 8u)) {
            std::snprintf(number, sizeof number, "0x%llx",
                          static_cast<unsigned long long>(from_little_endian(data)));
            return number;
        }
        [[fallthrough]];
    default:
        return hex(data, "");
    }
}

std::string hex(const Bytes& data, std::string_view separator) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        // The separator goes between bytes only: 00 and ff with "," give "00,ff".
        if (i)
            out += separator;
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 0xF];
    }
    return out;
}

bool parse_hex(std::string_view text, char separator, Bytes* data) {
    data->clear();
    size_t i = 0;
    while (i < text.size()) {
        // Each byte needs two digits, so an odd count such as "abc" fails. Bytes parsed before the
        // error remain in data.
        if (i + 1 >= text.size() || hex_digit(text[i]) < 0 || hex_digit(text[i + 1]) < 0)
            return false;
        data->push_back(BYTE(hex_digit(text[i]) * 16 + hex_digit(text[i + 1])));
        i += 2;
        // The increment consumes the separator, leaving i at the next pair.
        if (separator && i < text.size() && text[i++] != separator)
            return false;
    }
    // The loop also ends normally after "00,", so a trailing separator is refused here. Empty text
    // succeeds with no bytes.
    return !(separator && !text.empty() && text.back() == separator);
}

} // namespace velmreg
