// Every dialog template a program carries (and, for the viewer, those of the media layer and the
// movie writer it loads), opened offscreen, shows the whole text of each static, button, check
// box, radio button and group box: none is wider, or wrapped taller, than its control.
#include "gui_fixture.h"
#include "velm/ui/surface.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#ifdef VELM_FIT_MEDIA
#include <TalMovieMaker.h>
#include <dshow.h>
#endif

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace velm::ui::testing {
namespace {

// Collects the dialog templates of the program's modules, opens each dialog from an edited copy of
// its bytes and compares the size of its controls' texts with the room Qt gives them. The
// enumeration first fills a list of module and name pairs. The test then takes one pair at a time
// through the copy, the creation, a recursive walk of the child windows and the measuring. A
// misfit travels back as a line of text and an empty string means no complaint, so a dialog's
// misfits are reported together.
struct Template {
    HMODULE module;
    std::u16string name; // "#123" for an ordinal
};

// An ordinal arrives as a small number in the pointer itself and must not be read as a string.
// Ordinal 123 becomes "#123", a form FindResourceW takes in place of a name, so the later lookup
// needs no second case.
BOOL CALLBACK collect(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR found) {
    std::u16string text = IS_INTRESOURCE(name)
                              ? u"#" + QString::number(quintptr(name)).toStdU16String()
                              : std::u16string(name);
    reinterpret_cast<std::vector<Template>*>(found)->push_back({module, text});
    return TRUE;
}

// The modules whose resource tables the program has.
std::vector<HMODULE> modules() {
    std::vector<HMODULE> out{GetModuleHandleW(nullptr)};
#ifdef VELM_FIT_MEDIA
    // Asks which module holds the address of a function, so no library file name is needed. The
    // reference count is left unchanged, hence the handles must not be freed.
    for (auto* address : {reinterpret_cast<LPCWSTR>(&AMGetErrorTextW),
                          reinterpret_cast<LPCWSTR>(&TalMovieMakerInitEx)}) {
        HMODULE module = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               address, &module))
            out.push_back(module);
    }
#endif
    return out;
}

// TRUE for WM_INITDIALOG lets the dialog manager set the default focus; zero for other messages
// leaves them to its default handling.
INT_PTR CALLBACK accept(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

// The template's bytes with DS_NOFAILCREATE: items of the programs' own classes, which nobody
// registered here, are left out.
std::vector<BYTE> loose_copy(const Template& t) {
    HRSRC found = FindResourceW(t.module, t.name.c_str(), RT_DIALOG);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(t.module, found)));
    std::vector<BYTE> bytes(data, data + SizeofResource(t.module, found));
    // An extended template starts with a 2-byte version and the signature 0xFFFF, then a 4-byte
    // help id and a 4-byte extended style, which puts the style at offset 12. A plain template
    // starts with the style itself.
    bool extended = bytes.size() >= 4 && bytes[2] == 0xFF && bytes[3] == 0xFF;
    size_t at = extended ? 12 : 0;
    DWORD style;
    // The style is copied out and back because a byte buffer promises no DWORD alignment for a
    // direct access.
    std::memcpy(&style, bytes.data() + at, sizeof(style));
    style |= DS_NOFAILCREATE;
    std::memcpy(bytes.data() + at, &style, sizeof(style));
    return bytes;
}

QString shown_text(QString text) {
    return text.replace(QRegularExpression("&(.)"), "\\1"); // "&&" shows one
}

// Where the Qt button lays out its text.
QRect text_room(QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // A check box or radio button loses the width of its indicator, so its text room is narrower
    // than the widget.
    auto element = qobject_cast<QRadioButton*>(&button) ? QStyle::SE_RadioButtonContents
                   : qobject_cast<QCheckBox*>(&button)  ? QStyle::SE_CheckBoxContents
                                                        : QStyle::SE_PushButtonContents;
    return button.style()->subElementRect(element, &option, &button);
}

bool is_static(HWND control) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    // Compares window procedures, so a static whose procedure has been replaced is not recognised
    // here and goes on to the Qt type tests.
    return GetClassInfoExW(nullptr, u"Static", &cls) &&
           GetWindowLongPtrW(control, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(cls.lpfnWndProc);
}

// What is wrong with one control's text, or nothing.
std::string misfit(HWND control) {
    DWORD style = DWORD(GetWindowLongPtrW(control, GWL_STYLE));
    QWidget* inner = widget_of(control)->findChild<QWidget*>();
    // Tests the control's own style bit, which stays set while its parent dialog is hidden.
    if (!inner || !(style & WS_VISIBLE))
        return {};
    QSize needed, room = inner->size();
    QString text;
    if (is_static(control)) {
        DWORD type = style & SS_TYPEMASK;
        WCHAR buffer[512] = {};
        GetWindowTextW(control, buffer, 512);
        text = QString::fromUtf16(buffer);
        if (type > SS_RIGHT && type != SS_LEFTNOWORDWRAP)
            return {}; // pictures and frames
        // Wrapped text that is too long shows up as height: if it needs two lines of 13 pixels in
        // a room 13 high, 26 exceeds 13. Without wrapping it shows up as width.
        int wrap = type == SS_LEFTNOWORDWRAP ? 0 : Qt::TextWordWrap;
        needed = QFontMetrics(inner->font())
                     .boundingRect(QRect(QPoint(), room), wrap | Qt::TextShowMnemonic, text)
                     .size();
    } else if (auto* button = qobject_cast<QAbstractButton*>(inner)) {
        text = button->text();
        room = text_room(*button).size();
        needed = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, text);
    } else if (auto* box = qobject_cast<QGroupBox*>(inner)) {
        text = box->title();
        // Only the title's width is compared, against the whole box; a needed height of 0 fits
        // whatever the box's height is.
        needed = QSize(QFontMetrics(box->font()).horizontalAdvance(shown_text(text)), 0);
    } else {
        return {};
    }
    if (text.isEmpty() || (needed.width() <= room.width() && needed.height() <= room.height()))
        return {};
    std::ostringstream out;
    out << "control " << GetDlgCtrlID(control) << " \"" << text.toStdString() << "\" needs "
        << needed.width() << "x" << needed.height() << ", has " << room.width() << "x"
        << room.height();
    return out.str();
}

void check_children(HWND parent, std::vector<std::string>& found) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (auto wrong = misfit(child); !wrong.empty())
            found.push_back(wrong);
        // Descends into nested windows too, so controls inside a child dialog or container are
        // measured.
        check_children(child, found);
    }
}

class DialogFit : public GuiTest {};

TEST_F(DialogFit, EveryTemplateShowsTheWholeTextOfItsControls) {
    std::vector<Template> templates;
    for (HMODULE module : modules())
        EnumResourceNamesW(module, RT_DIALOG, collect, reinterpret_cast<LONG_PTR>(&templates));
    // With no templates the loop would check nothing and the test would pass.
    ASSERT_FALSE(templates.empty());
    HWND owner = make(WS_OVERLAPPEDWINDOW, {0, 0, 800, 600});
    for (const auto& t : templates) {
        std::vector<BYTE> bytes = loose_copy(t);
        HWND dialog = CreateDialogIndirectParamW(
            t.module, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner, accept, 0);
        std::string which = QString::fromStdU16String(t.name).toStdString();
        ASSERT_NE(dialog, nullptr) << which;
        std::vector<std::string> found;
        check_children(dialog, found);
        std::ostringstream all;
        for (const auto& f : found)
            all << "\n  " << f;
        // A misfit does not stop the loop, so one run reports on the remaining dialogs as well.
        EXPECT_TRUE(found.empty()) << "dialog " << which << all.str();
        DestroyWindow(dialog);
    }
}

} // namespace
} // namespace velm::ui::testing
