// Enumerated properties and their values.
#include "velm/imaqkit/kit_host.h"

#include <algorithm>
#include <cctype>

namespace velm::imaqkit {
namespace {

std::string_view trimmed(std::string_view text) {
    // The cast is needed because std::isspace is undefined for negative values, which a plain char
    // can hold.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool same_apart_from_case_and_spaces(std::string_view a, std::string_view b) {
    a = trimmed(a);
    b = trimmed(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// The default is the first entry of values_, so the list is not empty and value_name() can fall
// back on its front.
Property::Property(int identifier, std::string name, std::string default_name, int default_value)
    : identifier_(identifier),
      name_(std::move(name)), values_{{std::move(default_name), default_value}},
      value_(default_value) {}

// The listeners passed to Engine::addPostSetListener() are owned here.
Property::~Property() {
    for (kit::IPropPostSetListener* listener : listeners_)
        delete listener;
}

const std::string& Property::value_name() const {
    for (const Value& v : values_)
        if (v.value == value_)
            return v.name;
    // Reached when value_ matches no entry; the default's name stands in.
    return values_.front().name;
}

// An exact match wins; otherwise case and outer spaces are ignored, but only when one value fits.
// With "Auto" and "auto", the name "auto" finds the second and "AUTO" finds nothing. The pointer
// leads into values_ and holds until that list grows.
const Property::Value* Property::find_value(std::string_view name) const {
    for (const Value& v : values_)
        if (v.name == name)
            return &v;
    const Value* found = nullptr;
    for (const Value& v : values_)
        if (same_apart_from_case_and_spaces(v.name, name)) {
            if (found)
                return nullptr;
            found = &v;
        }
    return found;
}

} // namespace velm::imaqkit
