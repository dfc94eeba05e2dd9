/*
 * Converts single registry values to .reg lines and back. Writing starts from the hex form, which
 * can carry any type, and swaps in a shorter typed form only after parse_data has read it back to
 * the same type and bytes. Reading takes the name off first and lets parse_data choose by the
 * prefix of the data. The two directions therefore depend on each other: a change to what
 * parse_data accepts also changes what format_value writes.
 */
#include "velmreg_value.h"

#include "velmreg_data.h"

#include "velm/win32/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

using velm::win32::to_utf16;
using velm::win32::to_utf8;
namespace registry = velm::win32::registry;

namespace velmreg {
namespace {

bool is_space(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string_view trim_front(std::u16string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    return s;
}

std::u16string_view trim_back(std::u16string_view s) {
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

// Case-insensitive prefix of ASCII text; removed from s when it matches.
bool take_prefix(std::u16string_view* s, std::string_view prefix) {
    // Only the text is lowered, so the prefix must be given in lower case; "HEX(7):" then matches
    // "hex(". On a mismatch s is left alone and the caller can try another form.
    if (s->size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = (*s)[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != char16_t(prefix[i]))
            return false;
    }
    s->remove_prefix(prefix.size());
    return true;
}

bool is_line_break_or_nul(char16_t c) {
    return c == u'\r' || c == u'\n' || c == u'\0';
}

std::u16string quote(std::u16string_view text) {
    std::u16string out = u"\"";
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u"\"";
}

// Reads a quoted string at the start of text and removes it from text.
std::optional<std::u16string> unquote(std::u16string_view* text) {
    std::u16string_view s = *text;
    if (s.empty() || s[0] != u'"')
        return std::nullopt;
    std::u16string out;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == u'"') {
            text->remove_prefix(i + 1);
            return out;
        }
        if (s[i] == u'\\') {
            // Any other escape is an error, as is a backslash at the very end, so "c:\new" is
            // refused, not read as a line break.
            if (i + 1 == s.size() || (s[i + 1] != u'"' && s[i + 1] != u'\\'))
                return std::nullopt;
            ++i;
        }
        out += s[i];
    }
    return std::nullopt;
}

// Gives nothing for data the typed forms cannot express; format_value then keeps the hex form.
std::optional<std::u16string> typed_form(const registry::Value& v) {
    char number[16];
    switch (v.type) {
    case REG_SZ: {
        std::u16string units = units_of(v.data);
        // A string without its terminator, or with half a unit at the end, would come back changed
        // from quotes. The bytes 61,00 alone are therefore written as hex(1):61,00.
        if (v.data.size() % 2 || units.empty() || units.back() != u'\0')
            return std::nullopt;
        units.pop_back();
        for (char16_t c : units)
            if (is_line_break_or_nul(c))
                return std::nullopt;
        return quote(units);
    }
    case REG_DWORD:
        if (v.data.size() != 4)
            return std::nullopt;
        // The store holds the low byte first and the text shows the high one first: 01 00 02 00 is
        // written as dword:00020001.
        std::snprintf(number, sizeof number, "dword:%02x%02x%02x%02x", v.data[3], v.data[2],
                      v.data[1], v.data[0]);
        return to_utf16(number);
    case REG_BINARY:
        return to_utf16("hex:" + hex(v.data, ","));
    default:
        return std::nullopt;
    }
}

std::u16string hex_form(const registry::Value& v) {
    char type[24];
    std::snprintf(type, sizeof type, "hex(%x):", unsigned(v.type));
    return to_utf16(type + hex(v.data, ","));
}

// Comma-separated hex bytes; blanks between them are allowed.
bool parse_hex_list(std::u16string_view text, Bytes* data) {
    std::string digits;
    for (char16_t c : text) {
        // Must come before the narrowing below, which keeps only the low byte: U+0130 would
        // otherwise pass as the digit 0.
        if (c >= 0x80)
            return false;
        if (!is_space(c))
            digits += char(c);
    }
    return parse_hex(digits, ',', data);
}

// Hex digits of ASCII text, or none.
std::optional<std::string> hex_digits(std::u16string_view text) {
    std::string digits;
    for (char16_t c : text) {
        if (c >= 0x80 || !std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += char(c);
    }
    return digits;
}

bool parse_dword(std::u16string_view text, Bytes* data) {
    std::optional<std::string> digits = hex_digits(text);
    if (!digits || digits->empty() || digits->size() > 8)
        return false;
    // Padding makes whole bytes of short numbers: "10" becomes 00000010, read as 00 00 00 10 and
    // then reversed to 10 00 00 00 for the store.
    digits->insert(0, 8 - digits->size(), '0');
    Bytes big_endian;
    if (!parse_hex(*digits, '\0', &big_endian))
        return false;
    *data = Bytes(big_endian.rbegin(), big_endian.rend());
    return true;
}

// "hex(N):" with N in hex; removed from text.
std::optional<DWORD> take_hex_type(std::u16string_view* text) {
    // Works on a copy, so text is shortened only when the whole prefix is good.
    std::u16string_view s = *text;
    if (!take_prefix(&s, "hex("))
        return std::nullopt;
    size_t close = s.find(u')');
    // One to eight digits always fit a DWORD and give stoul something to read. The test for a
    // missing bracket stands before substr, which would throw on it.
    if (close == 0 || close > 8 || close == s.npos || s.substr(close, 2) != u"):")
        return std::nullopt;
    std::optional<std::string> digits = hex_digits(s.substr(0, close));
    if (!digits)
        return std::nullopt;
    // The size difference is the four characters of "hex("; for "hex(7):" that makes 4 + 1 + 2 =
    // 7.
    text->remove_prefix(text->size() - s.size() + close + 2);
    return DWORD(std::stoul(*digits, nullptr, 16));
}

// REGEDIT4 keeps string data as ANSI bytes with a one-byte terminator.
Bytes strings_from_ansi(const Bytes& ansi) {
    // The length is passed along so that NULs inside do not end the text. The bytes 61 00 00
    // become 61 00 00 00 00 00, each one widened to a unit.
    return bytes_of(
        ansi_to_utf16(std::string_view(reinterpret_cast<const char*>(ansi.data()), ansi.size())));
}

// Expects text with no blanks around it. On failure v may already hold a type or part of the data,
// so it is of use only after true.
bool parse_data(std::u16string_view text, RegVersion version, ImportedValue* v,
                std::string* error) {
    registry::Value& value = v->value;
    if (text == u"-") {
        v->remove = true;
        return true;
    }
    if (!text.empty() && text[0] == u'"') {
        auto s = unquote(&text);
        value.type = REG_SZ;
        value.data = s ? bytes_of(*s + u'\0') : Bytes();
        if (s && text.empty())
            return true;
        *error = "bad string (only \\\\ and \\\" are escapes)";
        return false;
    }
    if (take_prefix(&text, "dword:")) {
        value.type = REG_DWORD;
        if (parse_dword(text, &value.data))
            return true;
        *error = "bad dword (1 to 8 hex digits)";
        return false;
    }
    // A failed "hex:" leaves text whole for the second try. Plain "hex:" means binary, so its
    // bytes are not widened for REGEDIT4 below.
    std::optional<DWORD> type =
        take_prefix(&text, "hex:") ? DWORD(REG_BINARY) : take_hex_type(&text);
    if (!type) {
        *error = "unknown data (a \"string\", dword:, hex:, hex(N): or -)";
        return false;
    }
    value.type = *type;
    if (!parse_hex_list(text, &value.data)) {
        *error = "bad hex data (bytes as two hex digits separated by commas)";
        return false;
    }
    bool ansi_strings = *type == REG_SZ || *type == REG_EXPAND_SZ || *type == REG_MULTI_SZ;
    if (version == RegVersion::Regedit4 && ansi_strings)
        value.data = strings_from_ansi(value.data);
    return true;
}

} // namespace

std::optional<std::string> unwritable_name(std::u16string_view name) {
    if (name.find(u'\0') != name.npos)
        return "holds a NUL, where the registry functions end a name";
    if (name.find_first_of(u"\r\n") != name.npos)
        return "holds a line break";
    return std::nullopt;
}

std::string printable_name(std::u16string_view name) {
    std::string out;
    for (size_t from = 0; from < name.size();) {
        // The set is built with an explicit length because its last character is a NUL, which
        // would otherwise end the literal.
        const size_t special =
            std::min(name.find_first_of(std::u16string_view(u"\r\n\0", 3), from), name.size());
        out += to_utf8(name.substr(from, special - from));
        if (special < name.size())
            out += name[special] == u'\r' ? "\\r" : name[special] == u'\n' ? "\\n" : "\\0";
        from = special + 1;
    }
    return out;
}

std::optional<ValueLine> format_value(const registry::Value& v) {
    if (unwritable_name(v.name))
        return std::nullopt;
    ValueLine line{v.name.empty() ? u"@" : quote(v.name), hex_form(v)};
    if (auto typed = typed_form(v)) {
        ImportedValue back;
        std::string error;
        if (parse_data(*typed, RegVersion::Version5, &back, &error) && back.value.type == v.type &&
            back.value.data == v.data)
            line.data = *typed;
    }
    return line;
}

bool parse_value(std::u16string_view line, RegVersion version, ImportedValue* v,
                 std::string* error) {
    // The empty name stands for the key's default value, written as @.
    std::optional<std::u16string> name = u"";
    if (!line.empty() && line[0] == u'@')
        line.remove_prefix(1);
    else
        name = unquote(&line);
    // Blanks are allowed on both sides of the equals sign. One inside the name cannot be mistaken
    // for it, since the quoted name is already gone.
    line = trim_front(line);
    if (!name || line.empty() || line[0] != u'=') {
        *error = "expected \"NAME\"=DATA or @=DATA";
        return false;
    }
    *v = ImportedValue{};
    v->value.name = *name;
    return parse_data(trim_back(trim_front(line.substr(1))), version, v, error);
}

std::u16string ansi_to_utf16(std::string_view text) {
    std::u16string wide = to_utf16(text);
    // Conversion to UTF-16 and back shows whether the bytes were good UTF-8: if they differ from
    // the input, the result is dropped. A lone byte E9 then becomes U+00E9.
    if (to_utf8(wide) == text)
        return wide;
    wide.clear();
    for (char c : text) // bytes as Latin-1 code points
        wide += char16_t(static_cast<unsigned char>(c));
    return wide;
}

} // namespace velmreg
