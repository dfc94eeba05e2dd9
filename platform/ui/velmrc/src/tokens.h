// Tokens of a resource script, each with the file and line it came from.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velm::rc {

struct Location {
    std::string file;
    int line = 0;
};

// A fault in the script: "file:line: message".
class Error : public std::runtime_error {
public:
    Error(const Location& where, const std::string& message)
        : std::runtime_error(where.file + ":" + std::to_string(where.line) + ": " + message) {}
};

struct Token {
    enum Kind { Identifier, Number, String, Punct };
    Kind kind;
    std::string text; // identifier, punctuation, or a string's bytes after escapes
    uint32_t value = 0;
    bool is_long = false; // a number with an L suffix
    bool wide = false;    // a string with an L prefix
    Location where;
};

// Splits one line into tokens; `in_comment` carries an open /* */ comment between lines.
std::vector<Token> tokenize(std::string_view line, const Location& where, bool& in_comment);

// A UTF-8 string as UTF-16.
std::u16string widen(std::string_view text);

} // namespace velm::rc
