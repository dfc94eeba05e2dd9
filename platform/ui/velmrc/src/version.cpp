// VERSIONINFO: the fixed file information record and the blocks of string and variable values,
// each node a length, a value length, a type, a key and its value, doubleword aligned.
#include "parser.h"

namespace velm::rc {
namespace {

// The record's leading signature and its layout version, 1.0, with the major number in the high
// word.
constexpr uint32_t kFixedSignature = 0xFEEF04BD, kFixedVersion = 0x00010000;

// Writes a node's header and key; returns where it starts, for `close_node`.
size_t open_node(Bytes& out, const std::u16string& key, uint32_t value_length, uint32_t type) {
    // Padding goes in before `start`, so it counts towards the parent's length but not this
    // node's. Offsets are relative to the start of `out`, so the buffer must hold this resource
    // alone.
    out.align4();
    size_t start = out.size();
    // Placeholder for the length, which close_node fills in once the value and children are
    // written.
    out.u16(0);
    out.u16(value_length);
    out.u16(type);
    out.wstr(key);
    // The value must start on a doubleword: with the key "Translation" the header and key take 6 +
    // 24 = 30 bytes, padded to 32.
    out.align4();
    return start;
}

// Call after all children are closed, since the length covers everything written since `start`.
void close_node(Bytes& out, size_t start) {
    out.put16(start, uint32_t(out.size() - start));
}

} // namespace

void Parser::version_info(ResourceId id) {
    skip_memory_options();
    // Fields the script leaves out stay zero, and no statement sets the last two.
    uint32_t fixed[13] = {kFixedSignature, kFixedVersion};
    struct Field {
        std::string_view word;
        int index;
        bool quad;
    };
    constexpr Field kFields[] = {{"FILEVERSION", 2, true},    {"PRODUCTVERSION", 4, true},
                                 {"FILEFLAGSMASK", 6, false}, {"FILEFLAGS", 7, false},
                                 {"FILEOS", 8, false},        {"FILETYPE", 9, false},
                                 {"FILESUBTYPE", 10, false}};
    uint16_t language = language_;
    // Repeats until a pass matches no field, so the statements may come in any order; a repeated
    // one overwrites the earlier value.
    for (bool more = true; more;) {
        common_options(language);
        more = false;
        for (const auto& f : kFields) {
            if (!accept_word(f.word))
                continue;
            more = true;
            if (!f.quad) {
                fixed[f.index] = number();
                continue;
            }
            uint32_t parts[4] = {};
            // Missing parts stay zero. "1,2,3,4" is stored as 0x00010002 and 0x00030004, and "1,2"
            // as 0x00010002 and 0.
            for (int i = 0; i < 4; ++i) {
                parts[i] = number() & 0xFFFF;
                if (i < 3 && !accept_punct(","))
                    break;
            }
            fixed[f.index] = parts[0] << 16 | parts[1];
            fixed[f.index + 1] = parts[2] << 16 | parts[3];
        }
    }
    Bytes out;
    size_t root = open_node(out, u"VS_VERSION_INFO", sizeof(fixed), 0);
    for (uint32_t v : fixed)
        out.u32(v);
    // Written before the root is closed, so that its length includes every block.
    version_block(out);
    close_node(out, root);
    add(ResourceId{kVersion, {}}, std::move(id), language, std::move(out.data));
}

// BEGIN ... END of BLOCK "key" (nested) and VALUE "key", "text" or numbers (words).
void Parser::version_block(Bytes& out) {
    expect_begin();
    while (!accept_end()) {
        if (accept_word("BLOCK")) {
            size_t start = open_node(out, string(), 0, 1);
            version_block(out);
            close_node(out, start);
            continue;
        }
        if (!accept_word("VALUE"))
            fail("BLOCK or VALUE expected");
        std::u16string key = string();
        expect_punct(",");
        // The first token decides the form: a string makes a text value, anything else a list of
        // numbers.
        if (peek().kind == Token::String) {
            std::u16string text;
            do
                text += string();
            while (accept_punct(",") && peek().kind == Token::String);
            // A script may end the text with an explicit \0. wstr adds a terminator itself, so one
            // is dropped to avoid ending up with two.
            if (!text.empty() && text.back() == 0)
                text.pop_back();
            // Text lengths count UTF-16 units with the terminator, not bytes: "1.0" has length 4.
            size_t start = open_node(out, key, uint32_t(text.size() + 1), 1);
            out.wstr(text);
            close_node(out, start);
            continue;
        }
        std::vector<std::pair<uint32_t, bool>> words;
        do {
            // Has to be read before number() consumes the token that carries the suffix.
            bool is_long = peek().is_long;
            words.emplace_back(number(), is_long);
        } while (accept_punct(","));
        // Numeric values give their length in bytes: "0x409, 1200" is 4, and "1L, 2" is 6.
        uint32_t bytes = 0;
        for (auto [value, is_long] : words)
            bytes += is_long ? 4 : 2;
        size_t start = open_node(out, key, bytes, 0);
        for (auto [value, is_long] : words)
            is_long ? out.u32(value) : out.u16(value);
        close_node(out, start);
    }
}

} // namespace velm::rc
