// MENU (the standard menu template) and ACCELERATORS (the accelerator table).
#include "parser.h"

namespace velm::rc {
namespace {

constexpr uint32_t kGrayed = 0x1, kInactive = 0x2, kChecked = 0x8, kPopup = 0x10, kBarBreak = 0x20,
                   kBreak = 0x40, kEnd = 0x80, kHelp = 0x4000;

// Words allowed after a menu item, with the bit each sets. The pop-up and end bits are missing
// because menu_items() sets them from the structure.
constexpr std::pair<std::string_view, uint32_t> kItemOptions[] = {
    {"CHECKED", kChecked},       {"GRAYED", kGrayed},   {"INACTIVE", kInactive},
    {"MENUBARBREAK", kBarBreak}, {"MENUBREAK", kBreak}, {"HELP", kHelp},
};

// kLast has no keyword: accelerators() puts it on the final entry.
constexpr uint32_t kVirtKey = 0x01, kNoInvert = 0x02, kShift = 0x04, kControl = 0x08, kAlt = 0x10,
                   kLast = 0x80;

} // namespace

void Parser::menu(ResourceId id) {
    skip_memory_options();
    uint16_t language = language_;
    common_options(language);
    Bytes out;
    out.u16(0); // version
    out.u16(0); // header size
    menu_items(out);
    add(ResourceId{kMenu, {}}, std::move(id), language, std::move(out.data));
}

// One level: each item's flags word, then its id (not for pop-ups) and its text; the last item
// of the level carries the end flag.
void Parser::menu_items(Bytes& out) {
    expect_begin();
    // An offset and not a pointer, since the buffer may move as it grows. SIZE_MAX means that no
    // item has been seen yet.
    size_t last_flags = SIZE_MAX;
    while (!accept_end()) {
        bool popup = accept_word("POPUP");
        if (!popup && !accept_word("MENUITEM"))
            fail("MENUITEM or POPUP expected");
        uint32_t flags = popup ? kPopup : 0;
        // Noted before the item is written. A nested level keeps its own variable, so after a
        // pop-up this still points to the pop-up's flags and not to those of its children.
        last_flags = out.size();
        // A separator is three zero words: flags, id and an empty text.
        if (!popup && accept_word("SEPARATOR")) {
            out.u16(0);
            out.u16(0);
            out.u16(0);
            continue;
        }
        std::u16string text = string();
        uint32_t item_id = 0;
        if (!popup) {
            expect_punct(",");
            item_id = number();
        }
        // Options may be separated by commas or just follow one another, but a comma must be
        // followed by an option. GRAYED, CHECKED gives 0x1 | 0x8 = 0x9.
        for (;;) {
            bool comma = accept_punct(",");
            bool found = false;
            for (auto [word, bit] : kItemOptions)
                if (accept_word(word)) {
                    flags |= bit;
                    found = true;
                }
            if (!found) {
                if (comma)
                    fail("menu item option expected");
                break;
            }
        }
        out.u16(flags);
        if (!popup)
            out.u16(item_id);
        out.wstr(text);
        // The children come directly after the pop-up's text, with no length or count; the end
        // flag on the last child is what closes their level.
        if (popup)
            menu_items(out);
    }
    // A level without items is refused, as nothing could carry its end flag.
    if (last_flags == SIZE_MAX)
        fail("empty menu");
    // Reads the little-endian word back and adds the end bit, so a final pop-up goes from 0x10 to
    // 0x90.
    out.put16(last_flags, out.data[last_flags] | (out.data[last_flags + 1] << 8) | kEnd);
}

void Parser::accelerators(ResourceId id) {
    skip_memory_options();
    uint16_t language = language_;
    common_options(language);
    expect_begin();
    struct Entry {
        uint32_t flags, key, id;
    };
    // Collected before writing, because the last entry is known only when the table ends.
    std::vector<Entry> entries;
    while (!accept_end()) {
        Entry e{};
        const Location where = peek().where;
        std::string text;
        bool is_text = peek().kind == Token::String;
        if (is_text) {
            const Token& t = next();
            text = t.text;
            // A leading ^ needs a second character, so "^" alone is refused while "A" and "^A"
            // pass.
            if (text.empty() || (text[0] == '^' ? text.size() != 2 : text.size() != 1)) {
                // Back to the string, so that the error points to it.
                --pos_;
                fail("accelerator key must be one character or ^ and a letter");
            }
        } else {
            e.key = number();
        }
        expect_punct(",");
        e.id = number();
        while (accept_punct(",")) {
            // VIRTKEY and ASCII undo each other, so the later one wins; the other options add up.
            if (accept_word("VIRTKEY"))
                e.flags |= kVirtKey;
            else if (accept_word("ASCII"))
                e.flags &= ~kVirtKey;
            else if (accept_word("NOINVERT"))
                e.flags |= kNoInvert;
            else if (accept_word("SHIFT"))
                e.flags |= kShift;
            else if (accept_word("CONTROL"))
                e.flags |= kControl;
            else if (accept_word("ALT"))
                e.flags |= kAlt;
            else
                fail("accelerator option expected");
        }
        // Quoted keys are converted after the options, as VIRTKEY may come last and decides the
        // result. A numeric key is kept as given.
        if (is_text) {
            char c = text.back();
            if (text[0] == '^') {
                if (e.flags & kVirtKey)
                    throw Error(where, "^ keys are ASCII accelerators");
                // The control character of the letter, in either case: "^C" is 0x43 - 0x40 = 3.
                e.key = uint32_t(std::toupper(static_cast<unsigned char>(c)) - 0x40);
            } else {
                // Virtual key codes of letters are upper case: "a" becomes 0x41 with VIRTKEY and
                // stays 0x61 without.
                e.key = (e.flags & kVirtKey) ? uint32_t(std::toupper(static_cast<unsigned char>(c)))
                                             : uint32_t(static_cast<unsigned char>(c));
            }
        }
        entries.push_back(e);
    }
    if (entries.empty())
        fail("empty accelerator table");
    entries.back().flags |= kLast;
    Bytes out;
    // Entries are eight bytes: three words and a zero word of padding.
    for (const auto& e : entries) {
        out.u16(e.flags);
        out.u16(e.key);
        out.u16(e.id);
        out.u16(0);
    }
    add(ResourceId{kAccelerator, {}}, std::move(id), language, std::move(out.data));
}

} // namespace velm::rc
