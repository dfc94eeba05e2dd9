// A compiled resource and the little-endian writer its formats are made with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velm::rc {

// A type or name: an ordinal, or a string when `text` is not empty.
struct ResourceId {
    uint16_t ordinal = 0;
    std::u16string text;
};

struct Resource {
    ResourceId type;
    ResourceId name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
};

// Standard resource types.
enum : uint16_t {
    kCursor = 1,
    kBitmap = 2,
    kIcon = 3,
    kMenu = 4,
    kDialog = 5,
    kString = 6,
    kAccelerator = 9,
    kRcData = 10,
    kGroupCursor = 12,
    kGroupIcon = 14,
    kVersion = 16,
    kDlgInit = 240,
    kToolbar = 241,
};

class Bytes {
public:
    void u8(uint32_t v) { data.push_back(uint8_t(v)); }
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    // A string with its terminating zero.
    void wstr(const std::u16string& s) {
        for (char16_t c : s)
            u16(c);
        u16(0);
    }
    // A string, or 0xFFFF and an ordinal, or 0 for none.
    void id(const ResourceId& id) {
        if (!id.text.empty())
            wstr(id.text);
        else if (id.ordinal) {
            u16(0xFFFF);
            u16(id.ordinal);
        } else {
            u16(0);
        }
    }
    void align4() {
        while (data.size() % 4)
            u8(0);
    }
    void put16(size_t at, uint32_t v) {
        data[at] = uint8_t(v);
        data[at + 1] = uint8_t(v >> 8);
    }
    size_t size() const { return data.size(); }
    void append(const std::vector<uint8_t>& more) {
        data.insert(data.end(), more.begin(), more.end());
    }

    std::vector<uint8_t> data;
};

} // namespace velm::rc
