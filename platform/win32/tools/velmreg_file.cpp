/*
 * Turns registry keys into the bytes of a .reg file and reads such bytes back into keys. Writing
 * builds the whole text in UTF-16 and encodes it at the end. Reading decodes the bytes, picks the
 * form from the first line, splits the text into lines and hands each to a value parser chosen by
 * that form. Value lines carry no key of their own: they go to the key pushed last, so lines must
 * be handled in file order.
 */
#include "velmreg_file.h"

#include "velmreg_legacy.h"

#include "velm/win32/text.h"

#include <optional>

using velm::win32::to_utf16;
using velm::win32::to_utf8;
namespace registry = velm::win32::registry;

namespace velmreg {
namespace {

constexpr std::u16string_view kVersion5 = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kRegedit4 = u"REGEDIT4";
constexpr size_t kLineWidth = 80; // hex data is wrapped as the registry editor wraps it

// Decides two things in parse_import: whether a trailing backslash joins lines, and which parser
// reads the values. Legacy files have no continuation lines and go to parse_legacy_value.
enum class Form { Version5, Regedit4, Legacy };

bool is_space(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string_view trim(std::u16string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    // The carriage return goes here too, so lines_of can split at the line feed alone.
    while (!s.empty() && (is_space(s.back()) || s.back() == u'\r'))
        s.remove_suffix(1);
    return s;
}

// Breaks long hex data after a comma with a backslash; the next line starts with two blanks.
std::u16string wrapped(const ValueLine& line) {
    std::u16string out = line.name + u"=";
    if (!line.data.starts_with(u"hex")) // strings and dwords stay on one line
        return out + line.data;
    size_t column = out.size();
    for (size_t start = 0; start < line.data.size();) {
        size_t comma = line.data.find(u',', start);
        size_t end = comma == std::u16string::npos ? line.data.size() : comma + 1;
        // Two columns are held back for the backslash: at column 76 a piece "00," would reach 79,
        // past 78, and moves to the next line. The first piece, "hex:" with its byte, stays beside
        // the name however long that is, and a piece already at the start of a line is not moved
        // again.
        if (column + (end - start) > kLineWidth - 2 && column > 2 && start > 0) {
            out += u"\\\r\n  ";
            column = 2;
        }
        out += line.data.substr(start, end - start);
        column += end - start;
        start = end;
    }
    return out;
}

// The components of a key path after its hive's name. The store has the last word: it counts
// HKEY_CLASSES_ROOT's keys from HKEY_LOCAL_MACHINE.
size_t levels_below_hive(std::u16string_view path) {
    // Counts the places where a component starts, so doubled or trailing backslashes add nothing.
    // HKEY_CURRENT_USER\Software\Old has three starts and gives 2; an empty path gives 0.
    size_t levels = 0;
    for (size_t at = 0; at < path.size(); ++at)
        levels += path[at] != u'\\' && (at == 0 || path[at - 1] == u'\\');
    return levels ? levels - 1 : 0;
}

// The text of the file: UTF-16LE after its byte order mark, else UTF-8 (or ANSI) text.
std::u16string decode(std::string_view bytes, bool* utf16) {
    *utf16 = bytes.starts_with("\xFF\xFE");
    if (!*utf16)
        return ansi_to_utf16(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
    // The mark was matched, so there are at least two bytes and the subtraction cannot wrap. An
    // odd last byte is left out.
    std::u16string text((bytes.size() - 2) / 2, u'\0');
    // Each unit is put together low byte first, so 63 00 becomes "c" whatever the byte order of
    // the machine. The BYTE casts keep bytes from 0x80 up from being sign-extended into the other
    // half.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(BYTE(bytes[2 + 2 * i]) | BYTE(bytes[3 + 2 * i]) << 8);
    return text;
}

struct Line {
    int number = 0; // of its first physical line
    std::u16string text;
};

// Splits the text into lines, joining continued ones in the registry editor's forms.
std::vector<Line> lines_of(std::u16string_view text, bool join) {
    std::vector<Line> lines;
    bool continued = false;
    int number = 0;
    // The <= lets empty text still give one empty line, which parse_import needs when it takes the
    // first line without a check.
    for (size_t start = 0; start <= text.size();) {
        size_t end = std::min(text.find(u'\n', start), text.size());
        // Trimming before the backslash test means that blanks after a backslash do not hide it,
        // and that a continuation line loses its indent.
        std::u16string_view part = trim(text.substr(start, end - start));
        ++number;
        start = end + 1;
        if (continued)
            lines.back().text += part;
        else
            lines.push_back({number, std::u16string(part)});
        const std::u16string& joined = lines.back().text;
        // The test looks at the joined line, so a value may run over many lines. A comment that
        // ends in a backslash does not swallow the line below it.
        continued = join && joined.ends_with(u'\\') && !joined.starts_with(u';');
        if (continued)
            lines.back().text.pop_back();
    }
    return lines;
}

// Wants the trimmed first line to match a header exactly. A version 5.00 header is taken in either
// encoding, REGEDIT4 and the legacy form only without the UTF-16 mark. A blank first line matches
// nothing.
std::optional<Form> form_of(std::u16string_view first_line, bool utf16) {
    if (first_line == kVersion5)
        return Form::Version5;
    if (first_line == kRegedit4 && !utf16)
        return Form::Regedit4;
    if (!utf16 && (first_line.starts_with(u";") || first_line.starts_with(u"[")))
        return Form::Legacy;
    return std::nullopt;
}

bool parse_line(const Line& line, Form form, std::vector<ImportedKey>* keys, std::string* error) {
    std::u16string_view text = line.text;
    if (text.starts_with(u"[")) {
        bool remove = text.starts_with(u"[-");
        text.remove_prefix(remove ? 2 : 1);
        // Below two characters only the bracket is left, so "[]" and "[-]" are refused as empty
        // names.
        if (text.size() < 2 || !text.ends_with(u"]")) {
            *error = "expected [KEY] or [-KEY]";
            return false;
        }
        std::u16string path(text.substr(0, text.size() - 1));
        if (auto problem = unwritable_name(path)) {
            *error = "the key name " + *problem;
            return false;
        }
        if (levels_below_hive(path) > registry::kMaxKeyDepth) {
            *error = "a key deeper than " + std::to_string(registry::kMaxKeyDepth) + " levels";
            return false;
        }
        keys->push_back({std::move(path), remove, {}});
        return true;
    }
    // A key marked for removal takes no values, so an ImportedKey with remove set has an empty
    // list.
    if (keys->empty() || keys->back().remove) {
        *error = keys->empty() ? "a value before the first [KEY] line"
                               : "a value under a key that is deleted";
        return false;
    }
    ImportedValue value;
    // The legacy parser works on UTF-8, so the line is converted back for it.
    bool parsed = form == Form::Legacy ? parse_legacy_value(to_utf8(text), &value.value, error)
                                       : parse_value(text,
                                                     form == Form::Regedit4 ? RegVersion::Regedit4
                                                                            : RegVersion::Version5,
                                                     &value, error);
    if (parsed && value.value.name.find(u'\0') != std::u16string::npos) {
        *error = "the value name " + *unwritable_name(value.value.name);
        return false;
    }
    if (parsed)
        keys->back().values.push_back(std::move(value));
    return parsed;
}

} // namespace

bool write_reg_file(const std::vector<registry::KeyValues>& tree, std::string* bytes,
                    std::string* error) {
    // The output string is assigned only after every name has passed, so a failed export leaves
    // the caller's bytes as they were.
    std::u16string text = std::u16string(kVersion5) + u"\r\n\r\n";
    for (const auto& key : tree) {
        if (auto problem = unwritable_name(key.path)) {
            *error = "key " + printable_name(key.path) + " " + *problem;
            return false;
        }
        text += u"[" + key.path + u"]\r\n";
        for (const auto& value : key.values) {
            std::optional<ValueLine> line = format_value(value);
            // format_value gives nothing only for an unwritable name, which is why unwritable_name
            // can be dereferenced in the message.
            if (!line) {
                *error = "value \"" + printable_name(value.name) + "\" of " +
                         printable_name(key.path) + " " + *unwritable_name(value.name);
                return false;
            }
            text += wrapped(*line) + u"\r\n";
        }
        text += u"\r\n";
    }
    *bytes = "\xFF\xFE";
    // Low byte first, to agree with the mark FF FE in front.
    for (char16_t c : text) {
        *bytes += char(c & 0xFF);
        *bytes += char(c >> 8);
    }
    return true;
}

// Appends to keys without clearing them. After a failure they still hold what was read before the
// bad line, so a caller must look at the result before using them.
bool parse_import(std::string_view bytes, std::vector<ImportedKey>* keys, std::string* error) {
    bool utf16 = false;
    std::u16string text = decode(bytes, &utf16);
    // The form is not known yet, so the first split leaves lines unjoined; only the headed forms
    // are split again with joining.
    std::vector<Line> physical = lines_of(text, false);
    std::optional<Form> form = form_of(physical.front().text, utf16);
    if (!form) {
        *error = "line 1: expected \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"";
        return false;
    }
    std::vector<Line> lines = *form == Form::Legacy ? physical : lines_of(text, true);
    // Skips the header line, which legacy files do not have; their first line may already be a
    // key.
    for (size_t i = *form == Form::Legacy ? 0 : 1; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.text.empty() || line.text.starts_with(u";"))
            continue;
        std::string problem;
        if (!parse_line(line, *form, keys, &problem)) {
            *error = "line " + std::to_string(line.number) + ": " + problem;
            return false;
        }
    }
    return true;
}

} // namespace velmreg
