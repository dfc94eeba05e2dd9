// Dialog templates, plain or extended, read into a form the dialog maker uses. Every read is
// checked against the template's size.
#pragma once

#include "windows.h"

#include <optional>
#include <string>
#include <vector>

namespace velm::ui {

// A class, menu or title: an ordinal (0xFFFF then a word) or a string; empty when absent.
struct TemplateName {
    WORD ordinal = 0;
    std::u16string text;
    bool empty() const { return ordinal == 0 && text.empty(); }
};

struct DialogItemTemplate {
    DWORD help = 0, ex_style = 0, style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    TemplateName window_class, title;
    std::vector<BYTE> extra; // creation data, led by its size word
};

struct DialogTemplate {
    DWORD style = 0, ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    TemplateName menu, window_class;
    std::u16string caption;
    bool has_font = false;
    WORD point_size = 0, weight = 0;
    BYTE italic = 0;
    std::u16string face;
    std::vector<DialogItemTemplate> items;
};

// nullopt when the template runs past `size` bytes or is malformed.
std::optional<DialogTemplate> read_dialog_template(const void* data, size_t size);

// The window class an item names: predefined ordinals become their class names.
std::u16string item_class_name(const TemplateName& name);

} // namespace velm::ui
