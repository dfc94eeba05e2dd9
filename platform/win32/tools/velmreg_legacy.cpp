/*
 * Reads one value line of the older export format into a registry value. The name is taken off the
 * front first, then the text up to the next colon is the type and the rest is the data, which
 * typed_data turns into bytes as the type demands. The caller's value is written only when all
 * parts were good.
 */
#include "velmreg_legacy.h"

#include "velmreg_data.h"

#include "velm/win32/text.h"

#include <cstdio>
#include <optional>

using velm::win32::to_utf16;
namespace registry = velm::win32::registry;

namespace velmreg {
namespace {

// Reads a quoted string at the start of text and removes it from text.
std::optional<std::u16string> unquote(std::string_view* text) {
    std::string_view s = *text;
    if (s.empty() || s[0] != '"')
        return std::nullopt;
    std::u16string out;
    // Start of the stretch not yet copied. Plain text is converted in whole stretches between
    // escapes, so a UTF-8 sequence of several bytes is not cut apart.
    size_t run = 1;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] != '"' && s[i] != '\\')
            continue;
        out += to_utf16(s.substr(run, i - run));
        if (s[i] == '"') {
            text->remove_prefix(i + 1);
            return out;
        }
        Bytes unit;
        if (i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
            out += char16_t(s[++i]);
        } else if (s.substr(i + 1, 1) == "u" && parse_hex(s.substr(i + 2, 4), '\0', &unit) &&
                   unit.size() == 2) {
            out += char16_t(unit[0] << 8 | unit[1]);
            i += 5;
        } else {
            return std::nullopt;
        }
        run = i + 1;
    }
    return std::nullopt;
}

std::optional<Bytes> typed_data(DWORD type, std::string_view text) {
    Bytes data;
    std::u16string units;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        if (auto s = unquote(&text); s && text.empty())
            return bytes_of(*s + u'\0');
        return std::nullopt;
    // "a","b" becomes a, NUL, b, NUL and a closing NUL. Strings need a comma between them, and a
    // comma with nothing after it is refused. Empty text gives the closing NUL alone.
    case REG_MULTI_SZ:
        while (!text.empty()) {
            auto s = unquote(&text);
            if (!s || (!text.empty() && (text[0] != ',' || text.size() == 1)))
                return std::nullopt;
            units += *s + u'\0';
            text.remove_prefix(text.empty() ? 0 : 1);
        }
        return bytes_of(units + u'\0');
    case REG_DWORD:
    case REG_QWORD: {
        std::string error;
        if (!data_from_argument(type, text, &data, &error))
            return std::nullopt;
        return data;
    }
    default:
        if (!parse_hex(text, ',', &data))
            return std::nullopt;
        return data;
    }
}

} // namespace

bool parse_legacy_value(std::string_view line, registry::Value* v, std::string* error) {
    std::optional<std::u16string> name = u"";
    if (line.starts_with("@"))
        line.remove_prefix(1);
    else
        name = unquote(&line);
    // Searched after the name is gone, so a colon in the name does no harm, and the first one
    // found ends the type, so data such as "c:\\a" keeps its own.
    size_t colon = line.find(':');
    if (!name || line.empty() || line[0] != '=' || colon == std::string_view::npos) {
        *error = "expected NAME=TYPE:DATA";
        return false;
    }
    std::string_view type = line.substr(1, colon - 1);
    std::string_view data = line.substr(colon + 1);
    std::optional<DWORD> code = type_from_name(type);
    unsigned long number = 0;
    // For "hex(1)" the scan sees "1)" and stops at the bracket. The number stays as the value's
    // type, while the changed type name sends the data through the plain byte reader.
    if (!code && type.starts_with("hex(") && type.ends_with(")") &&
        std::sscanf(std::string(type.substr(4)).c_str(), "%lu", &number) == 1) {
        code = DWORD(number);
        type = "hex";
    }
    std::optional<Bytes> bytes;
    if (code)
        bytes = type == "hex" ? typed_data(REG_BINARY, data) : typed_data(*code, data);
    // Without a type code there are no bytes either, so this one test covers both failures.
    if (!bytes) {
        *error = code ? "bad data for " + std::string(type) : "unknown type " + std::string(type);
        return false;
    }
    *v = registry::Value{*name, *code, *bytes};
    return true;
}

} // namespace velmreg
