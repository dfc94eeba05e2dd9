/*
 * Turns the token list into resources, one statement at a time, with a single cursor that all the
 * methods move. A statement reads its name and type, then a method for that type builds the bytes
 * and hands them to add(), which keeps the list free of duplicates. Strings are the exception:
 * they gather across the whole script and become resources after the last statement. Numbers are
 * left to an Evaluator working on the same cursor, and a fault ends the run with an exception. The
 * result is moved out, so a parser serves for one parse.
 */
#include "parser.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace velm::rc {
namespace {

// Accepted and dropped: they leave no trace in the output.
constexpr std::string_view kMemoryOptions[] = {"PRELOAD",  "LOADONCALL",  "FIXED",
                                               "MOVEABLE", "DISCARDABLE", "PURE",
                                               "IMPURE",   "SHARED",      "NONSHARED"};

// Folds ASCII letters only. Names are stored this way, so "Main" and "MAIN" are the same resource
// to add().
std::u16string upper(std::u16string s) {
    for (auto& c : s)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return s;
}

ResourceId ordinal(uint16_t value) {
    return ResourceId{value, {}};
}

} // namespace

// Throws at the end of the input, so code for which the end is acceptable must ask at_end() first.
const Token& Parser::peek(size_t ahead) const {
    if (pos_ + ahead >= tokens_.size())
        fail("unexpected end of file");
    return tokens_[pos_ + ahead];
}

const Token& Parser::next() {
    const Token& t = peek();
    ++pos_;
    return t;
}

bool Parser::at_punct(std::string_view op) const {
    return !at_end() && tokens_[pos_].kind == Token::Punct && tokens_[pos_].text == op;
}

bool Parser::at_word(std::string_view word) const {
    return !at_end() && is_word(tokens_[pos_], word);
}

// The accept methods move only on a match, so callers can try alternatives one after another.
bool Parser::accept_punct(std::string_view op) {
    if (!at_punct(op))
        return false;
    ++pos_;
    return true;
}

bool Parser::accept_word(std::string_view word) {
    if (!at_word(word))
        return false;
    ++pos_;
    return true;
}

void Parser::expect_punct(std::string_view op) {
    if (!accept_punct(op))
        fail("'" + std::string(op) + "' expected");
}

void Parser::expect_begin() {
    if (!accept_word("BEGIN") && !accept_punct("{"))
        fail("BEGIN expected");
}

bool Parser::accept_end() {
    // BEGIN and { are not remembered, so either closing form ends a block.
    return accept_word("END") || accept_punct("}");
}

// Never returns, and callers rely on that. The error is placed at the current token, or past the
// end at the last one, without the "found" part.
void Parser::fail(const std::string& message) const {
    if (tokens_.empty())
        throw Error({"<input>", 0}, message);
    const Token& at = pos_ < tokens_.size() ? tokens_[pos_] : tokens_.back();
    std::string found = pos_ < tokens_.size() ? ", found '" + at.text + "'" : "";
    throw Error(at.where, message + found);
}

bool Parser::at_number() const {
    return Evaluator(tokens_, macros_, false).starts_expression(pos_);
}

uint32_t Parser::number() {
    if (!at_number()) {
        // An unknown name gets its own message, which says more than "number expected".
        if (!at_end() && peek().kind == Token::Identifier)
            throw Error(peek().where, "undefined identifier '" + peek().text + "'");
        fail("number expected");
    }
    // The 64-bit result is cut to 32 bits, so -1 becomes 0xFFFFFFFF.
    return uint32_t(Evaluator(tokens_, macros_, false).evaluate(pos_));
}

// Applies terms joined by '|' to a starting value, from left to right. From 0x50010000, NOT
// 0x10000000 | 0x2 first clears a bit, giving 0x40010000, and then sets one, giving 0x40010002.
uint32_t Parser::style(uint32_t start) {
    uint32_t value = start;
    do {
        // NOT is taken here as "clear these bits"; left to the evaluator it would be a complement
        // and set nearly all the others.
        bool clear = accept_word("NOT");
        if (!at_number())
            number(); // fails with the reason
        // One operand at a time, since each term may have a NOT of its own.
        uint32_t term = uint32_t(Evaluator(tokens_, macros_, false).evaluate_operand(pos_));
        value = clear ? value & ~term : value | term;
    } while (accept_punct("|"));
    return value;
}

std::u16string Parser::string() {
    if (at_end() || peek().kind != Token::String)
        fail("string expected");
    return widen(next().text);
}

ResourceId Parser::name() {
    const Token& t = peek();
    if (t.kind == Token::String)
        return ResourceId{0, upper(widen(next().text))};
    // An identifier that is a macro stands for its number; any other is itself the name.
    if (t.kind == Token::Identifier && !macros_.count(t.text))
        return ResourceId{0, upper(widen(next().text))};
    uint32_t value = number();
    // Zero is refused because ordinal 0 marks a resource named by text, and larger values do not
    // fit its 16 bits.
    if (value == 0 || value > 0xFFFF)
        fail("resource id " + std::to_string(value) + " out of range");
    return ordinal(uint16_t(value));
}

void Parser::skip_memory_options() {
    // Passes over the list until one finds nothing, so the options may come in any order and
    // repeat.
    for (bool more = true; more;) {
        more = false;
        for (auto option : kMemoryOptions)
            if (accept_word(option))
                more = true;
    }
}

// Changes only the caller's variable; the script's current language stays as it was.
void Parser::common_options(uint16_t& language) {
    for (;;) {
        if (accept_word("LANGUAGE")) {
            uint32_t primary = number();
            expect_punct(",");
            // The sublanguage goes above the ten bits of the primary language: 9, 1 gives 0x409.
            language = uint16_t(primary | (number() << 10));
        } else if (accept_word("CHARACTERISTICS") || accept_word("VERSION")) {
            number();
        } else {
            return;
        }
    }
}

void Parser::add(ResourceId type, ResourceId id, uint16_t language, std::vector<uint8_t> data) {
    // The same type and name may occur again in another language, as the three together identify a
    // resource.
    for (const auto& r : out_)
        if (r.type.ordinal == type.ordinal && r.type.text == type.text &&
            r.name.ordinal == id.ordinal && r.name.text == id.text && r.language == language)
            fail("duplicate resource");
    out_.push_back({std::move(type), std::move(id), language, std::move(data)});
}

std::vector<Resource> Parser::parse() {
    while (!at_end())
        statement();
    // Must come after the last statement: strings from separate tables can share a block, and a
    // block is written once.
    flush_strings();
    return std::move(out_);
}

void Parser::statement() {
    // Outside a resource, LANGUAGE applies to all that follows until the next one.
    if (accept_word("LANGUAGE")) {
        uint32_t primary = number();
        expect_punct(",");
        language_ = uint16_t(primary | (number() << 10));
        return;
    }
    // Tested before name(), since a string table has no id and the word would be taken for one.
    if (accept_word("STRINGTABLE")) {
        string_table();
        return;
    }
    ResourceId id = name();
    if (at_end())
        fail("resource type expected");
    const Token& type = peek();
    // next() consumes the keyword and at the same time tells which of the two it was.
    if (is_word(type, "DIALOGEX") || is_word(type, "DIALOG"))
        dialog(id, is_word(next(), "DIALOGEX"));
    else if (accept_word("MENU") || accept_word("MENUEX"))
        menu(id);
    else if (accept_word("ACCELERATORS"))
        accelerators(id);
    else if (accept_word("TOOLBAR"))
        toolbar(id);
    else if (accept_word("DLGINIT"))
        raw_data(id, ordinal(kDlgInit));
    else if (accept_word("RCDATA"))
        raw_data(id, ordinal(kRcData));
    else if (accept_word("VERSIONINFO"))
        version_info(id);
    else if (accept_word("BITMAP"))
        image(id, kBitmap);
    else if (accept_word("ICON"))
        image(id, kIcon);
    else if (accept_word("CURSOR"))
        image(id, kCursor);
    else if (type.kind == Token::Identifier || type.kind == Token::String || at_number())
        raw_data(id, name()); // a type of the program's own
    else
        fail("resource type expected");
}

void Parser::string_table() {
    skip_memory_options();
    uint16_t language = language_;
    common_options(language);
    expect_begin();
    while (!accept_end()) {
        const Location where = peek().where;
        uint32_t id = number();
        if (id > 0xFFFF)
            throw Error(where, "string id out of range");
        accept_punct(",");
        auto text = string();
        // The key includes the language, so one id may have a text in several languages, while a
        // repeat is caught even across tables.
        if (!strings_.emplace(std::pair{language, uint16_t(id)}, text).second)
            throw Error(where, "duplicate string id " + std::to_string(id));
    }
}

// Strings go in blocks of sixteen: block n + 1 holds ids 16n to 16n + 15, each a length and
// its characters.
void Parser::flush_strings() {
    std::map<std::pair<uint16_t, uint16_t>, std::array<std::u16string, 16>> blocks;
    // Id 35 goes to block 35 / 16 + 1 = 3, slot 3. Slots that no string fills stay empty.
    for (const auto& [key, text] : strings_)
        blocks[{key.first, uint16_t(key.second / 16 + 1)}][key.second % 16] = text;
    for (const auto& [key, texts] : blocks) {
        Bytes out;
        for (const auto& text : texts) {
            // An empty slot still writes its zero length: a string is found by counting slots, so
            // leaving one out would shift those after it.
            out.u16(uint32_t(text.size()));
            for (char16_t c : text)
                out.u16(c);
        }
        add(ordinal(kString), ordinal(key.second), key.first, std::move(out.data));
    }
}

void Parser::toolbar(ResourceId id) {
    skip_memory_options();
    uint32_t width = number();
    expect_punct(",");
    uint32_t height = number();
    uint16_t language = language_;
    common_options(language);
    expect_begin();
    std::vector<uint16_t> items;
    while (!accept_end()) {
        if (accept_word("SEPARATOR")) {
            // A separator takes a place in the list as item 0, so it is included in the count
            // below.
            items.push_back(0);
        } else if (accept_word("BUTTON")) {
            items.push_back(uint16_t(number()));
        } else {
            fail("BUTTON or SEPARATOR expected");
        }
    }
    Bytes out;
    out.u16(1);
    out.u16(width);
    out.u16(height);
    // The count precedes the items, which is why they are gathered first.
    out.u16(uint32_t(items.size()));
    for (auto item : items)
        out.u16(item);
    add(ordinal(kToolbar), std::move(id), language, std::move(out.data));
}

// Numbers are words (doublewords with an L suffix); strings are their bytes, wide strings
// their UTF-16 characters, neither with a terminating zero.
std::vector<uint8_t> Parser::raw_block() {
    Bytes out;
    expect_begin();
    while (!accept_end()) {
        if (peek().kind == Token::String) {
            const Token& t = next();
            if (t.wide)
                for (char16_t c : widen(t.text))
                    out.u16(c);
            else
                for (char c : t.text)
                    out.u8(uint8_t(c));
        } else {
            // Noted before number() moves past the token. 1, 2L gives two bytes and then four.
            bool is_long = peek().is_long;
            uint32_t value = number();
            is_long ? out.u32(value) : out.u16(value);
        }
        // Commas between values are optional.
        accept_punct(",");
    }
    return std::move(out.data);
}

void Parser::raw_data(ResourceId id, ResourceId type) {
    skip_memory_options();
    uint16_t language = language_;
    common_options(language);
    std::vector<uint8_t> data;
    // A string here names a file whose bytes become the data; strings as data must stand inside a
    // block.
    if (!at_end() && peek().kind == Token::String) {
        auto path = file_name();
        std::ifstream in(path, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        data = raw_block();
    }
    add(std::move(type), std::move(id), language, std::move(data));
}

std::filesystem::path Parser::file_name() {
    if (at_end() || peek().kind != Token::String)
        fail("file name expected");
    std::string name = peek().text;
    std::replace(name.begin(), name.end(), '\\', '/');
    auto dirs = search_dirs_;
    // The folder of the file that holds this token is searched first, so a name in an included
    // script is found beside that script. The search directories follow in their order.
    dirs.insert(dirs.begin(), std::filesystem::path(peek().where.file).parent_path());
    for (const auto& dir : dirs) {
        auto candidate = dir / name;
        if (std::filesystem::is_regular_file(candidate)) {
            // Moves on only when the file is found, so that the error below points to its name.
            ++pos_;
            // Recorded as found, for the list of files the result depends on.
            files_.insert(candidate.string());
            return candidate;
        }
    }
    fail("cannot open file '" + name + "'");
}

} // namespace velm::rc
