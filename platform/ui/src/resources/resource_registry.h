// The resource tables of the loaded modules.
#pragma once

#include "velm/ui/resource_table.h"
#include "velm_resources.h"

#include <string>
#include <string_view>
#include <vector>

namespace velm::ui {

// A type or a name as the calls take it: an ordinal (MAKEINTRESOURCE or "#123") or a string.
struct ResourceKey {
    explicit ResourceKey(LPCWSTR id);
    bool matches(uint16_t ordinal, const char16_t* text) const;
    bool valid = true;
    uint16_t ordinal = 0;
    std::u16string text; // upper case
};

// The module a call means: `module`, or the program for NULL.
HMODULE resource_module(HMODULE module);

// The entry for (`type`, `name`) of `module`, in `language` when it is not 0xFFFF (else the
// first); null with the last error set when there is none.
const ResourceEntry* find_resource(HMODULE module, LPCWSTR type, LPCWSTR name,
                                   WORD language = 0xFFFF);

// The data of a resource found as above, with its size; empty when not found.
std::basic_string_view<unsigned char> resource_data(HMODULE module, LPCWSTR type, LPCWSTR name);

// Modules that have resources.
std::vector<HMODULE> resource_modules();

} // namespace velm::ui
