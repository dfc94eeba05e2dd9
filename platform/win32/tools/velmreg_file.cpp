#include "velmreg_file.h"

#include "velmreg_data.h"

#include "velm/win32/text.h"

#include <cstdio>
#include <optional>

using velm::win32::to_utf16;
using velm::win32::to_utf8;
namespace registry = velm::win32::registry;

namespace velmreg {
namespace {

bool is_surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

std::string quote(std::u16string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                    text[i + 1] <= 0xDFFF;
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F || (is_surrogate(c) && !pair)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
            out += escape;
        } else {
            out += to_utf8(text.substr(i, pair ? 2 : 1));
            i += pair;
        }
    }
    return out + "\"";
}

// Reads a quoted string at the start of text and removes it from text.
std::optional<std::u16string> unquote(std::string_view* text) {
    std::string_view s = *text;
    if (s.empty() || s[0] != '"')
        return std::nullopt;
    std::u16string out;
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

std::optional<std::string> typed_text(DWORD type, const Bytes& data) {
    std::u16string units = units_of(data);
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        if (units.empty())
            return std::nullopt;
        return quote(std::u16string_view(units).substr(0, units.size() - 1));
    case REG_MULTI_SZ: {
        std::string out;
        for (const auto& s : split_multi(data))
            out += (out.empty() ? "" : ",") + quote(s);
        return out;
    }
    case REG_DWORD:
    case REG_QWORD:
        if (data.size() != (type == REG_DWORD ? 4u : 8u))
            return std::nullopt;
        return "0x" + hex(Bytes(data.rbegin(), data.rend()), "");
    case REG_BINARY:
    case REG_NONE:
        return hex(data, ",");
    default:
        return std::nullopt;
    }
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

std::string value_line(const registry::Value& v) {
    std::string name = v.name.empty() ? "@" : quote(v.name);
    auto text = typed_text(v.type, v.data);
    if (text && typed_data(v.type, *text) == v.data)
        return name + "=" + type_name(v.type) + ":" + *text;
    return name + "=hex(" + std::to_string(v.type) + "):" + hex(v.data, ",");
}

bool parse_value_line(std::string_view line, registry::Value* v, std::string* error) {
    std::optional<std::u16string> name = u"";
    if (line.starts_with("@"))
        line.remove_prefix(1);
    else
        name = unquote(&line);
    size_t colon = line.find(':');
    if (!name || line.empty() || line[0] != '=' || colon == std::string_view::npos) {
        *error = "expected NAME=TYPE:DATA";
        return false;
    }
    std::string_view type = line.substr(1, colon - 1);
    std::string_view data = line.substr(colon + 1);
    std::optional<DWORD> code = type_from_name(type);
    unsigned long number = 0;
    if (!code && type.starts_with("hex(") && type.ends_with(")") &&
        std::sscanf(std::string(type.substr(4)).c_str(), "%lu", &number) == 1) {
        code = DWORD(number);
        type = "hex";
    }
    std::optional<Bytes> bytes;
    if (code)
        bytes = type == "hex" ? typed_data(REG_BINARY, data) : typed_data(*code, data);
    if (!bytes) {
        *error = code ? "bad data for " + std::string(type) : "unknown type " + std::string(type);
        return false;
    }
    *v = registry::Value{*name, *code, *bytes};
    return true;
}

} // namespace

LONG export_tree(registry::KeyId key, std::ostream& out) {
    std::u16string path;
    LONG result = registry::key_path(key, &path);
    if (result != ERROR_SUCCESS)
        return result;
    out << "[" << to_utf8(path) << "]\n";
    registry::Value value;
    DWORD index = 0;
    while ((result = registry::enum_value(key, index++, &value)) == ERROR_SUCCESS)
        out << value_line(value) << "\n";
    out << "\n";
    std::u16string name;
    index = 0;
    while (result == ERROR_NO_MORE_ITEMS &&
           (result = registry::enum_subkey(key, index++, &name)) == ERROR_SUCCESS) {
        registry::KeyId child = 0;
        result = registry::open_subkey(key, name, &child);
        if (result == ERROR_SUCCESS)
            result = export_tree(child, out);
        if (result == ERROR_SUCCESS)
            result = ERROR_NO_MORE_ITEMS;
    }
    return result == ERROR_NO_MORE_ITEMS ? LONG(ERROR_SUCCESS) : result;
}

bool parse_import(std::istream& in, std::vector<ImportedKey>* keys, std::string* error) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string problem;
        if (line.empty() || line[0] == ';') {
            continue;
        } else if (line[0] == '[' && line.back() == ']' && line.size() > 2) {
            keys->push_back({to_utf16(std::string_view(line).substr(1, line.size() - 2)), {}});
            continue;
        } else if (keys->empty()) {
            problem = "a value before the first [KEY] line";
        } else {
            registry::Value value;
            if (parse_value_line(line, &value, &problem)) {
                keys->back().values.push_back(std::move(value));
                continue;
            }
        }
        *error = "line " + std::to_string(number) + ": " + problem;
        return false;
    }
    return true;
}

} // namespace velmreg
