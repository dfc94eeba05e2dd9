// Just enough JSON to read ffprobe's report: objects, arrays, strings and scalars (numbers,
// true, false and null are kept as their text).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velm::testsupport::json {

struct Value {
    enum Kind { Scalar, String, Array, Object } kind = Scalar;
    std::string text; // Scalar and String
    std::vector<Value> items;
    std::map<std::string, Value> members;

    const Value* get(const std::string& key) const;
    std::string str(const std::string& key) const; // "" when missing
    long integer(const std::string& key, long otherwise = 0) const;
    double number(const std::string& key) const; // 0 when missing
};

// false on malformed text.
bool parse(const std::string& text, Value* out);

} // namespace velm::testsupport::json
