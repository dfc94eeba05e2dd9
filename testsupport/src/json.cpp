/*
 * Turns JSON text into a tree of Value nodes by recursive descent, and reads members back with a
 * fallback when they are missing. One position moves forward through the text; value() looks at
 * the next character and hands over to members(), items() or string(), which call value() again
 * for nested content. A failure at any depth returns false up to parse(), and the output then
 * holds whatever was filled in before it.
 */
#include "json.h"

#include <cctype>
#include <cstdlib>

namespace velm::testsupport::json {
namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    bool document(Value* out) {
        if (!value(out))
            return false;
        // Only whitespace may follow the top value, so "{} x" is rejected.
        space();
        return i_ == s_.size();
    }

private:
    void space() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }
    // Skips whitespace first; on a mismatch the character stays for the next attempt, which lets
    // members() and items() test for a closing bracket and then go on.
    bool eat(char c) {
        space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool string(std::string* out) {
        if (!eat('"'))
            return false;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\\' && i_ < s_.size()) {
                c = s_[i_++];
                if (c == 'n')
                    c = '\n';
                else if (c == 't')
                    c = '\t';
                else if (c == 'u') { // ffprobe escapes only control characters this way
                    // Four hex digits become one char: "000a" gives 10, a newline. If the text
                    // ends inside the escape, the position passes the end and the closing quote is
                    // not found, so the string fails.
                    c = char(std::strtol(s_.substr(i_, 4).c_str(), nullptr, 16));
                    i_ += 4;
                }
            }
            out->push_back(c);
        }
        return eat('"');
    }
    bool value(Value* out) {
        space();
        if (i_ >= s_.size())
            return false;
        switch (s_[i_]) {
        case '{':
            out->kind = Value::Object;
            return members(out);
        case '[':
            out->kind = Value::Array;
            return items(out);
        case '"':
            out->kind = Value::String;
            return string(&out->text);
        default:
            out->kind = Value::Scalar;
            while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '}' && s_[i_] != ']' &&
                   !std::isspace(static_cast<unsigned char>(s_[i_])))
                out->text.push_back(s_[i_++]);
            return !out->text.empty();
        }
    }
    bool members(Value* out) {
        eat('{');
        if (eat('}'))
            return true;
        do {
            std::string key;
            if (!string(&key) || !eat(':') || !value(&out->members[key]))
                return false;
        } while (eat(','));
        return eat('}');
    }
    bool items(Value* out) {
        eat('[');
        if (eat(']'))
            return true;
        do {
            // The element is added before it is parsed, so that value() fills it in place.
            out->items.emplace_back();
            if (!value(&out->items.back()))
                return false;
        } while (eat(','));
        return eat(']');
    }

    const std::string& s_;
    size_t i_ = 0;
};

} // namespace

const Value* Value::get(const std::string& key) const {
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

std::string Value::str(const std::string& key) const {
    const Value* v = get(key);
    return v ? v->text : std::string();
}

long Value::integer(const std::string& key, long otherwise) const {
    const Value* v = get(key);
    // "12.5" gives 12. Text that is present but not a number gives 0, not the fallback.
    return v && !v->text.empty() ? std::strtol(v->text.c_str(), nullptr, 10) : otherwise;
}

double Value::number(const std::string& key) const {
    const Value* v = get(key);
    return v ? std::strtod(v->text.c_str(), nullptr) : 0.0;
}

bool parse(const std::string& text, Value* out) {
    return Parser(text).document(out);
}

} // namespace velm::testsupport::json
