// The resource tables velmrc generates. Each generated source holds one static registration,
// which files its table under the module it is linked into for as long as that module is
// loaded; FindResourceW and the Load* calls look tables up by HMODULE.
#pragma once

#include "windows.h"

#include <cstddef>
#include <cstdint>

namespace velm::ui {

struct ResourceEntry {
    uint16_t type_id;          // when type_name is null
    const char16_t* type_name; // upper case
    uint16_t name_id;          // when name is null
    const char16_t* name;      // upper case
    uint16_t language;
    const unsigned char* data; // doubleword aligned
    uint32_t size;
};

class VELM_API ResourceRegistration {
public:
    ResourceRegistration(const ResourceEntry* entries, size_t count);
    ~ResourceRegistration();
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;

private:
    HMODULE module_;
    const ResourceEntry* entries_;
};

} // namespace velm::ui
