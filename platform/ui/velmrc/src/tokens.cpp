/*
 * Splits a line of script text into tokens and converts UTF-8 text to UTF-16. tokenize looks at
 * the character at index i and lets read_string and read_number move that same index past what
 * they consume, while identifiers and punctuation are cut out in place. String tokens hold bytes
 * with their escapes already resolved; widen is a separate step. The only state that passes
 * between lines is the caller's in_comment, so the lines of a file must come in order with the
 * same flag.
 */
#include "tokens.h"

#include <cctype>
#include <cstring>

namespace velm::rc {
namespace {

bool is_ident_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool is_ident(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The -1 for other characters also serves the callers as the test for where a run of hex digits
// ends.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A backslash escape starting after the backslash at `i`; advances `i` past it.
char escape(std::string_view line, size_t& i, const Location& where) {
    if (i >= line.size())
        throw Error(where, "unterminated string");
    char c = line[i++];
    switch (c) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'r':
        return '\r';
    case 'a':
        return '\a';
    // Takes at most two hex digits, so "\x41B" is 'A' (4 * 16 + 1 = 65) followed by a plain 'B'.
    // With no digit after the x the result is a zero byte.
    case 'x': {
        int value = 0;
        for (int n = 0; n < 2 && i < line.size() && hex_digit(line[i]) >= 0; ++n)
            value = value * 16 + hex_digit(line[i++]);
        return char(value);
    }
    default:
        // Up to three octal digits, counting the first: "\101" is 65, 'A', and "\0" is a zero byte
        // that becomes part of the string.
        if (c >= '0' && c <= '7') {
            int value = c - '0';
            for (int n = 1; n < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++n)
                value = value * 8 + (line[i++] - '0');
            return char(value);
        }
        return c; // \\ \" and anything else stand for themselves
    }
}

Token read_string(std::string_view line, size_t& i, const Location& where) {
    Token t{Token::String, {}, 0, false, false, where};
    // tokenize calls this only at a quote or at an L directly before one, so after this step i is
    // on the opening quote.
    if (line[i] == 'L') {
        t.wide = true;
        ++i;
    }
    ++i; // the opening quote
    for (;;) {
        if (i >= line.size())
            throw Error(where, "unterminated string");
        char c = line[i++];
        if (c == '"') {
            if (i < line.size() && line[i] == '"') { // "" stands for one quote
                t.text += '"';
                ++i;
                continue;
            }
            return t;
        }
        // escape moves i past the whole escape, so a quote written as \" is not seen as the end of
        // the string.
        t.text += c == '\\' ? escape(line, i, where) : c;
    }
}

Token read_number(std::string_view line, size_t& i, const Location& where) {
    Token t{Token::Number, {}, 0, false, false, where};
    size_t start = i;
    uint64_t value = 0;
    if (line[i] == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
        i += 2;
        if (i >= line.size() || hex_digit(line[i]) < 0)
            throw Error(where, "bad number");
        while (i < line.size() && hex_digit(line[i]) >= 0)
            value = value * 16 + uint64_t(hex_digit(line[i++]));
    } else {
        // A leading zero does not mean octal here: 010 is 10.
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
            value = value * 10 + uint64_t(line[i++] - '0');
    }
    // Suffix letters may come in any number and order. Only L is remembered, as is_long, which
    // makes a number in a version VALUE take four bytes instead of two.
    while (i < line.size() && std::strchr("lLuU", line[i])) {
        t.is_long |= line[i] == 'l' || line[i] == 'L';
        ++i;
    }
    // A letter or underscore touching the number is an error rather than a new token; for "12ab"
    // the message quotes "12a".
    if (i < line.size() && is_ident(line[i]))
        throw Error(where, "bad number '" + std::string(line.substr(start, i - start + 1)) + "'");
    // Only the low 32 bits are kept.
    t.value = uint32_t(value);
    t.text = std::string(line.substr(start, i - start));
    return t;
}

} // namespace

std::vector<Token> tokenize(std::string_view line, const Location& where, bool& in_comment) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        // Without a closing mark the rest of the line is comment, and in_comment stays true for
        // the next call.
        if (in_comment) {
            size_t end = line.find("*/", i);
            if (end == std::string_view::npos)
                return tokens;
            in_comment = false;
            i = end + 2;
            continue;
        }
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (line.substr(i, 2) == "//") {
            // Both comment marks are tested before punctuation, because '/' and '*' are also
            // operators.
            break;
        } else if (line.substr(i, 2) == "/*") {
            in_comment = true;
            i += 2;
        } else if (c == '"' || (c == 'L' && i + 1 < line.size() && line[i + 1] == '"')) {
            tokens.push_back(read_string(line, i, where));
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            tokens.push_back(read_number(line, i, where));
        } else if (is_ident_start(c)) {
            size_t start = i;
            while (i < line.size() && is_ident(line[i]))
                ++i;
            tokens.push_back({Token::Identifier, std::string(line.substr(start, i - start)), 0,
                              false, false, where});
        } else if (std::strchr(",|&()+-~!{}<>=*/%^#.:;[]?", c)) {
            std::string op(1, c);
            // Tries the two-character operators first, so "<<" is one token and not two '<'.
            if (i + 1 < line.size()) {
                std::string two(line.substr(i, 2));
                if (two == "&&" || two == "||" || two == "==" || two == "!=" || two == "<=" ||
                    two == ">=" || two == "<<" || two == ">>")
                    op = two;
            }
            i += op.size();
            tokens.push_back({Token::Punct, op, 0, false, false, where});
        } else {
            throw Error(where, std::string("unexpected character '") + c + "'");
        }
    }
    return tokens;
}

std::u16string widen(std::string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        uint32_t code = c;
        // The lead byte tells how many continuation bytes follow; ASCII has none and is copied as
        // it is.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) {
            // The mask keeps the payload bits of the lead byte. For the euro sign, E2 82 AC: E2
            // gives 2, adding 82 gives 0x82, and adding AC gives 0x20AC.
            code = c & (0x3F >> extra);
            // The bound stops a sequence cut off by the end of the text from reading past it.
            for (int n = 1; n <= extra && i + n < text.size(); ++n)
                code = (code << 6) | (text[i + n] & 0x3F);
        }
        i += size_t(extra) + 1;
        // Codes above 0xFFFF become a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D
        // and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
    return out;
}

} // namespace velm::rc
