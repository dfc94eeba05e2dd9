// DIALOG and DIALOGEX: the extended dialog template with its items.
#include "parser.h"

#include <strings.h>

namespace velm::rc {
namespace {

constexpr uint32_t kChild = 0x40000000, kVisible = 0x10000000, kTabStop = 0x00010000,
                   kGroup = 0x00020000, kBorder = 0x00800000;
constexpr uint32_t kCaption = 0x00C00000, kSetFont = 0x40;
// Stands in when the script has no STYLE line. A STYLE line replaces it whole, and the caption and
// font bits are still added afterwards.
constexpr uint32_t kDefaultDialogStyle = 0x80000000 | kBorder | 0x00080000; // popup, sysmenu

enum ClassOrdinal : uint16_t {
    kButton = 0x80,
    kEdit = 0x81,
    kStatic = 0x82,
    kListBox = 0x83,
    kScrollBar = 0x84,
    kComboBox = 0x85
};

// A keyword that fixes a control's class and default style. has_text says whether a text or an
// ordinal comes before the control's id.
struct ShortForm {
    std::string_view keyword;
    uint16_t window_class;
    uint32_t style;
    bool has_text;
};

// control() adds child and visible to these, so LTEXT starts as 0x50020000. A style operand in the
// script builds on that sum, and a default bit goes away only through NOT.
constexpr ShortForm kShortForms[] = {
    {"LTEXT", kStatic, 0x0 | kGroup, true},
    {"RTEXT", kStatic, 0x2 | kGroup, true},
    {"CTEXT", kStatic, 0x1 | kGroup, true},
    {"ICON", kStatic, 0x3, true},
    {"PUSHBUTTON", kButton, 0x0 | kTabStop, true},
    {"DEFPUSHBUTTON", kButton, 0x1 | kTabStop, true},
    {"CHECKBOX", kButton, 0x2 | kTabStop, true},
    {"AUTOCHECKBOX", kButton, 0x3 | kTabStop, true},
    {"RADIOBUTTON", kButton, 0x4 | kTabStop, true},
    {"STATE3", kButton, 0x5 | kTabStop, true},
    {"AUTO3STATE", kButton, 0x6 | kTabStop, true},
    {"GROUPBOX", kButton, 0x7, true},
    {"AUTORADIOBUTTON", kButton, 0x9 | kTabStop, true},
    {"PUSHBOX", kButton, 0xA | kTabStop, true},
    {"EDITTEXT", kEdit, 0x0 | kBorder | kTabStop, false},
    {"COMBOBOX", kComboBox, 0x1 | kTabStop, false},
    {"LISTBOX", kListBox, 0x1 | kBorder, false},
    {"SCROLLBAR", kScrollBar, 0x0, false},
};

// Upper case, because window_class() raises its input before comparing.
constexpr std::pair<std::u16string_view, uint16_t> kClassNames[] = {
    {u"BUTTON", kButton},   {u"EDIT", kEdit},           {u"STATIC", kStatic},
    {u"LISTBOX", kListBox}, {u"SCROLLBAR", kScrollBar}, {u"COMBOBOX", kComboBox},
};

// Predefined classes named by string become their ordinals, as templates carry them.
ResourceId window_class(const std::u16string& name) {
    std::u16string up = name;
    for (auto& c : up)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    for (auto [text, value] : kClassNames)
        if (up == text)
            return ResourceId{value, {}};
    // An unknown class keeps the spelling of the script; the upper-case copy serves the comparison
    // alone.
    return ResourceId{0, name};
}

// A control before it is laid out. window_class and text hold an ordinal or a string, and ordinal
// 0 means the string counts.
struct Item {
    uint32_t help = 0, ex_style = 0, style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    ResourceId window_class, text;
    std::vector<uint8_t> extra;
};

void write_item(Bytes& out, const Item& item) {
    // Padding is counted from the start of the buffer, so the finished items must later be placed
    // at a multiple of four.
    out.align4();
    out.u32(item.help);
    out.u32(item.ex_style);
    out.u32(item.style);
    for (int16_t v : {item.x, item.y, item.cx, item.cy})
        out.u16(uint16_t(v));
    out.u32(item.id);
    out.id(item.window_class);
    // With neither a string nor an ordinal, one zero word stands for an empty title.
    if (item.text.text.empty() && item.text.ordinal == 0)
        out.u16(0);
    else
        out.id(item.text);
    // The creation data follows its byte count unpadded; the next item's align4() restores the
    // boundary.
    out.u16(uint32_t(item.extra.size()));
    out.data.insert(out.data.end(), item.extra.begin(), item.extra.end());
}

} // namespace

// Both statements produce the extended template. `extended` just admits the help ids and keeps
// control ids at 32 bits.
void Parser::dialog(ResourceId id, bool extended) {
    skip_memory_options();
    int16_t rect[4];
    for (int i = 0; i < 4; ++i) {
        if (i)
            expect_punct(",");
        // number() yields 32 unsigned bits and the cast restores the sign: -10 arrives as
        // 0xFFFFFFF6 and is stored as -10.
        rect[i] = int16_t(number());
    }
    uint32_t help = 0;
    if (extended && accept_punct(","))
        help = number();
    // Starts from the script's current language; a LANGUAGE option in the header changes this
    // dialog alone.
    uint16_t language = language_;
    // Optional, so that STYLE 0 differs from no STYLE at all.
    std::optional<uint32_t> style;
    uint32_t ex_style = 0;
    std::u16string caption, face;
    ResourceId menu, window_class;
    uint32_t point_size = 0, weight = 0, italic = 0, charset = 1;
    bool font = false;
    for (;;) {
        // Read again on each turn, so these options may stand anywhere among the header lines. A
        // repeated header line replaces the earlier one.
        common_options(language);
        if (accept_word("STYLE"))
            style = this->style(0);
        else if (accept_word("EXSTYLE"))
            ex_style = this->style(0);
        else if (accept_word("CAPTION"))
            caption = string();
        else if (accept_word("MENU"))
            menu = name();
        else if (accept_word("CLASS"))
            window_class = name();
        else if (accept_word("FONT")) {
            font = true;
            point_size = number();
            expect_punct(",");
            face = string();
            // Weight, italic and charset are optional but positional: giving charset means giving
            // the two before it.
            if (accept_punct(","))
                weight = number();
            if (accept_punct(","))
                italic = number();
            if (accept_punct(","))
                charset = number();
        } else
            break;
    }
    uint32_t dialog_style = style.value_or(kDefaultDialogStyle);
    if (!caption.empty())
        dialog_style |= kCaption;
    if (font)
        dialog_style |= kSetFont;

    // The header carries the item count and comes first, so the items are collected in a buffer of
    // their own until the count is known.
    Bytes items;
    uint32_t count = 0;
    expect_begin();
    while (!accept_end()) {
        control(items, next(), extended);
        ++count;
    }
    Bytes out;
    // Version 1 and the 0xFFFF signature are what tell a reader that this is an extended template.
    out.u16(1);
    out.u16(0xFFFF);
    out.u32(help);
    out.u32(ex_style);
    out.u32(dialog_style);
    out.u16(count);
    for (int16_t v : rect)
        out.u16(uint16_t(v));
    out.id(menu);
    out.id(window_class);
    out.wstr(caption);
    // Goes by the style bit and not by `font`, since the bit is what tells a reader that font
    // fields follow.
    if (dialog_style & kSetFont) {
        out.u16(point_size);
        out.u16(weight);
        out.u8(italic);
        out.u8(charset);
        out.wstr(face);
    }
    // Items were laid out from offset 0; both start on a doubleword boundary.
    out.align4();
    out.append(items.data);
    add(ResourceId{kDialog, {}}, std::move(id), language, std::move(out.data));
}

// The caller has already consumed the keyword. Operands are read in script order into an Item,
// which is written only once complete, because the template orders its fields differently.
void Parser::control(Bytes& out, const Token& keyword, bool extended) {
    Item item;
    const ShortForm* form = nullptr;
    for (const auto& f : kShortForms)
        if (is_word(keyword, f.keyword))
            form = &f;
    bool generic = is_word(keyword, "CONTROL");
    if (!form && !generic) {
        // Steps back so that the error names the keyword and not the token after it.
        --pos_;
        fail("control statement expected");
    }
    // The text may also be a number, such as the ordinal of an icon.
    if (generic || form->has_text) {
        if (!at_end() && peek().kind == Token::String)
            item.text = ResourceId{0, string()};
        else
            item.text = ResourceId{uint16_t(number()), {}};
        expect_punct(",");
    }
    item.id = number();
    expect_punct(",");
    uint32_t base = kChild | kVisible;
    if (generic) {
        // A predefined class given by name, such as "Button", is stored as its ordinal 0x80.
        item.window_class = peek().kind == Token::String ? window_class(string())
                                                         : ResourceId{uint16_t(number()), {}};
        expect_punct(",");
        // CONTROL has its style before the rectangle, and the other forms may have one after it.
        // Both start from child and visible, so a hidden control needs NOT with the visible bit.
        item.style = style(base);
        expect_punct(",");
    } else {
        item.window_class = ResourceId{form->window_class, {}};
        item.style = base | form->style;
    }
    int16_t* rect[] = {&item.x, &item.y, &item.cx, &item.cy};
    bool icon = form && form->keyword == "ICON"; // its size is optional
    for (int i = 0; i < 4; ++i) {
        if (i) {
            // An icon may end after x and y, leaving cx and cy 0. Once cx is given, cy must
            // follow.
            if (icon && i == 2 && !at_punct(","))
                break;
            expect_punct(",");
        }
        *rect[i] = int16_t(number());
    }
    // Skipped for CONTROL, whose style is already read: its next operand is the extended style.
    if (!generic && accept_punct(","))
        item.style = style(item.style);
    if (accept_punct(","))
        item.ex_style = style(0);
    if (extended && accept_punct(","))
        item.help = number();
    if (at_word("BEGIN") || at_punct("{"))
        item.extra = raw_block();
    // A plain DIALOG keeps 16 bits of the id: -1 becomes 0xFFFF here, but stays 0xFFFFFFFF in a
    // DIALOGEX.
    if (!extended)
        item.id &= 0xFFFF;
    write_item(out, item);
}

} // namespace velm::rc
