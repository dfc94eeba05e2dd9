// A scripted user of a module's options dialog: picks list items by their texts and presses "Ok".
#include "session.h"

namespace velm::premierehost {
namespace {

// Reads at most 127 characters and cuts the rest, which is enough to recognise a short button
// label.
std::u16string window_text(HWND window) {
    WCHAR text[128] = {};
    GetWindowTextW(window, text, int(std::size(text)));
    return text;
}

// Chooses the item as a user would: the list changes, then the dialog hears of it.
bool choose(HWND dialog, HWND combo, const std::u16string& text) {
    const auto items = combo_items(combo);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] != text)
            continue;
        // CB_SETCURSEL does not itself notify the parent, so the dialog gets the CBN_SELCHANGE
        // message by hand.
        SendMessageW(combo, CB_SETCURSEL, WPARAM(i), 0);
        const int id = GetDlgCtrlID(combo);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(combo));
        return true;
    }
    return false;
}

} // namespace

std::vector<std::u16string> combo_items(HWND combo) {
    std::vector<std::u16string> items;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0);
        if (length < 0)
            break;
        // The length leaves out the terminating zero that CB_GETLBTEXT also writes, so the buffer
        // is one longer and is cut back afterwards.
        std::u16string text(size_t(length) + 1, u'\0');
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text.data()));
        text.resize(size_t(length));
        items.push_back(std::move(text));
    }
    return items;
}

// An unset choice adds no text, so this function leaves that setting alone. The texts are captured
// by copy, because the returned function runs after this call has ended. They are tried on each
// child, so no control ids are needed.
std::function<void(HWND)> options_chooser(std::optional<VideoChoice> video,
                                          std::optional<AudioChoice> audio) {
    std::vector<std::u16string> wanted;
    if (video)
        wanted.push_back(*video == VideoChoice::yuy2 ? u"YUY2" : u"RGB24");
    if (audio)
        wanted.push_back(*audio == AudioChoice::bits24 ? u"24 bits" : u"16 bits");
    return [wanted](HWND dialog) {
        HWND ok = nullptr;
        for (HWND child = GetWindow(dialog, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            for (const auto& text : wanted)
                choose(dialog, child, text);
            if (window_text(child) == u"Ok")
                ok = child;
        }
        // Pressed only after the walk, so the choices are made first and the click cannot disturb
        // the chain of siblings.
        if (ok)
            SendMessageW(ok, BM_CLICK, 0, 0);
    };
}

} // namespace velm::premierehost
