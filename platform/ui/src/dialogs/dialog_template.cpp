/*
 * Turns the raw bytes of a dialog template into a DialogTemplate. One Reader walks the bytes front
 * to back, so the order of the reads is the format itself: header, names, optional font, then
 * items. A read past the end marks the Reader failed and yields zeros from then on, which lets the
 * parser run straight through and check for failure once at the end.
 */
#include "dialog_template.h"

#include <cstring>

namespace velm::ui {
namespace {

class Reader {
public:
    Reader(const void* data, size_t size) : base_(static_cast<const BYTE*>(data)), size_(size) {}

    bool ok() const { return ok_; }
    template <class T> T get() {
        T value{};
        if (!need(sizeof(T)))
            return value;
        std::memcpy(&value, base_ + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    std::u16string string() {
        std::u16string s;
        // The loop ends at the terminator or at a failed read, so text without a terminator cannot
        // run on.
        for (char16_t c = get<char16_t>(); ok_ && c; c = get<char16_t>())
            s += c;
        return s;
    }
    TemplateName name() {
        TemplateName n;
        // The first word decides: 0xFFFF means an ordinal follows, 0 means absent, and anything
        // else is already the first character of the text.
        WORD first = get<WORD>();
        if (first == 0xFFFF)
            n.ordinal = get<WORD>();
        else if (first != 0) {
            n.text = char16_t(first);
            n.text += string();
        }
        return n;
    }
    // Rounds up from the template's start, not from the memory address: offset 22 becomes 24, and
    // 24 stays.
    void align4() { at_ = (at_ + 3) & ~size_t(3); }
    std::vector<BYTE> bytes(size_t n) {
        if (!need(n))
            return {};
        std::vector<BYTE> out(base_ + at_, base_ + at_ + n);
        at_ += n;
        return out;
    }

private:
    bool need(size_t n) {
        // align4 can move `at_` past the end, so that is tested first; otherwise size_ - at_ would
        // wrap to a huge value.
        if (!ok_ || at_ > size_ || size_ - at_ < n)
            ok_ = false;
        return ok_;
    }
    const BYTE* base_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

void read_item(Reader& r, DialogItemTemplate& item, bool extended) {
    r.align4();
    if (extended) {
        item.help = r.get<DWORD>();
        item.ex_style = r.get<DWORD>();
        item.style = r.get<DWORD>();
    } else {
        item.style = r.get<DWORD>();
        item.ex_style = r.get<DWORD>();
    }
    item.x = r.get<short>();
    item.y = r.get<short>();
    item.cx = r.get<short>();
    item.cy = r.get<short>();
    item.id = extended ? r.get<DWORD>() : r.get<WORD>();
    item.window_class = r.name();
    item.title = r.name();
    WORD extra = r.get<WORD>();
    if (extra) {
        item.extra = {BYTE(extra), BYTE(extra >> 8)};
        auto data = r.bytes(extra);
        item.extra.insert(item.extra.end(), data.begin(), data.end());
    }
}

} // namespace

std::optional<DialogTemplate> read_dialog_template(const void* data, size_t size) {
    if (!data)
        return std::nullopt;
    Reader r(data, size);
    DialogTemplate t;
    bool extended = false;
    {
        // A separate Reader looks ahead, so `r` still starts at offset 0 for either form.
        Reader probe(data, size);
        extended = probe.get<WORD>() == 1 && probe.get<WORD>() == 0xFFFF && probe.ok();
    }
    if (extended) {
        r.get<DWORD>(); // version and signature
        r.get<DWORD>(); // help id
        t.ex_style = r.get<DWORD>();
        t.style = r.get<DWORD>();
    } else {
        t.style = r.get<DWORD>();
        t.ex_style = r.get<DWORD>();
    }
    WORD count = r.get<WORD>();
    t.x = r.get<short>();
    t.y = r.get<short>();
    t.cx = r.get<short>();
    t.cy = r.get<short>();
    t.menu = r.name();
    t.window_class = r.name();
    t.caption = r.string();
    if (t.style & 0x40) { // DS_SETFONT
        t.has_font = true;
        t.point_size = r.get<WORD>();
        if (extended) {
            t.weight = r.get<WORD>();
            t.italic = r.get<BYTE>();
            r.get<BYTE>(); // character set
        }
        t.face = r.string();
    }
    t.items.resize(count);
    for (auto& item : t.items)
        read_item(r, item, extended);
    if (!r.ok())
        return std::nullopt;
    return t;
}

std::u16string item_class_name(const TemplateName& name) {
    static const char16_t* const kPredefined[] = {u"Button",  u"Edit",      u"Static",
                                                  u"ListBox", u"ScrollBar", u"ComboBox"};
    if (!name.text.empty())
        return name.text;
    // Ordinal 0x82 gives index 2, Static; an ordinal outside the range gives an empty name.
    if (name.ordinal >= 0x80 && name.ordinal <= 0x85)
        return kPredefined[name.ordinal - 0x80];
    return {};
}

} // namespace velm::ui
