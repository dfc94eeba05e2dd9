// SysTabControl32 on QTabBar. A user's click on another tab, or a key (arrows, Ctrl+Tab,
// Ctrl+Shift+Tab) on the focused control, sends TCN_SELCHANGING (a non-zero answer keeps the old
// tab), then TCN_SELCHANGE once it changed; TCM_SETCURSEL sends nothing.
#include "commctrl.h"
#include "control_host.h"
#include "controls.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabBar>

namespace velm::ui {
namespace {

constexpr int kFrame = 2; // the display area's border

QWidget* make_tabs(HWND, const CREATESTRUCTW&) {
    auto* tabs = new QTabBar;
    tabs->setExpanding(false);
    tabs->setDrawBase(true);
    return tabs;
}

bool valid(const QTabBar* tabs, WPARAM index) {
    return index < WPARAM(tabs->count());
}

void apply(QTabBar* tabs, int index, const TCITEMW& item) {
    if (item.mask & TCIF_TEXT)
        tabs->setTabText(index, qstring(item.pszText));
    if (item.mask & TCIF_PARAM)
        tabs->setTabData(index, QVariant::fromValue<qlonglong>(item.lParam));
}

LRESULT insert(QTabBar* tabs, WPARAM at, const TCITEMW* item) {
    if (!item || int(at) < 0)
        return -1;
    int index = tabs->insertTab(std::min(int(at), tabs->count()), QString());
    apply(tabs, index, *item);
    return index;
}

LRESULT get_item(const QTabBar* tabs, WPARAM index, TCITEMW* item) {
    if (!item || !valid(tabs, index))
        return FALSE;
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        auto text = tabs->tabText(int(index)).left(item->cchTextMax - 1).toStdU16String();
        text.copy(reinterpret_cast<char16_t*>(item->pszText), text.size());
        item->pszText[text.size()] = 0;
    }
    if (item->mask & TCIF_PARAM)
        item->lParam = LPARAM(tabs->tabData(int(index)).toLongLong());
    return TRUE;
}

// TCM_ADJUSTRECT: the display area of a window rectangle, or the reverse.
void adjust(const QTabBar* tabs, bool larger, RECT* r) {
    int sign = larger ? -1 : 1;
    r->left += sign * kFrame;
    r->right -= sign * kFrame;
    r->bottom -= sign * kFrame;
    r->top += sign * (tabs->sizeHint().height() + kFrame);
}

bool asks_change(HWND hwnd) {
    NMHDR header{};
    return ControlHost::of(hwnd)->notify(header, TCN_SELCHANGING) == 0;
}

// A press on another tab asks the parent first; true when the parent keeps the old one.
bool change_refused(HWND hwnd, const QTabBar* tabs) {
    auto* host = ControlHost::of(hwnd);
    auto* press = host ? dynamic_cast<const QMouseEvent*>(host->current_input()) : nullptr;
    if (!press || press->button() != Qt::LeftButton)
        return false;
    int index = tabs->tabAt(press->position().toPoint());
    if (index < 0 || index == tabs->currentIndex())
        return false;
    return !asks_change(hwnd);
}

Qt::KeyboardModifiers modifiers_of(HWND hwnd) {
    auto* host = ControlHost::of(hwnd);
    auto* key = host ? dynamic_cast<const QKeyEvent*>(host->current_input()) : nullptr;
    return key ? key->modifiers() : Qt::NoModifier;
}

bool is_ctrl_tab(HWND hwnd, WPARAM key) {
    return key == VK_TAB && (modifiers_of(hwnd) & Qt::ControlModifier);
}

// The tab a key moves to: arrows step without wrapping, Ctrl+Tab and Ctrl+Shift+Tab wrap.
int key_target(HWND hwnd, const QTabBar* tabs, WPARAM key) {
    int count = tabs->count(), current = tabs->currentIndex();
    if (key == VK_LEFT || key == VK_UP)
        return current - 1;
    if (key == VK_RIGHT || key == VK_DOWN)
        return current + 1 < count ? current + 1 : -1;
    if (count && is_ctrl_tab(hwnd, key))
        return (current + ((modifiers_of(hwnd) & Qt::ShiftModifier) ? count - 1 : 1)) % count;
    return -1;
}

// True when the key is the control's: it then never reaches the tab bar itself.
bool key_down(HWND hwnd, QTabBar* tabs, WPARAM key) {
    bool handled = key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN ||
                   is_ctrl_tab(hwnd, key);
    int target = key_target(hwnd, tabs, key);
    if (handled && target >= 0 && target != tabs->currentIndex() && asks_change(hwnd))
        tabs->setCurrentIndex(target); // currentChanged sends TCN_SELCHANGE
    return handled;
}

LRESULT setter(HWND hwnd, QTabBar* tabs, UINT msg, WPARAM wparam, LPARAM lparam) {
    QSignalBlocker quiet(tabs);
    switch (msg) {
    case TCM_INSERTITEMW:
        return insert(tabs, wparam, reinterpret_cast<const TCITEMW*>(lparam));
    case TCM_SETITEMW:
        if (!lparam || !valid(tabs, wparam))
            return FALSE;
        apply(tabs, int(wparam), *reinterpret_cast<const TCITEMW*>(lparam));
        return TRUE;
    case TCM_DELETEITEM:
        if (!valid(tabs, wparam))
            return FALSE;
        tabs->removeTab(int(wparam));
        return TRUE;
    case TCM_DELETEALLITEMS:
        while (tabs->count())
            tabs->removeTab(0);
        return TRUE;
    case TCM_SETCURSEL: {
        int old = tabs->currentIndex();
        if (!valid(tabs, wparam))
            return -1;
        tabs->setCurrentIndex(int(wparam));
        return old;
    }
    default:
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
}

LRESULT CALLBACK tab_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* tabs = control_widget<QTabBar>(hwnd);
    if (msg == WM_LBUTTONDOWN && tabs && change_refused(hwnd, tabs))
        return 0;
    if (msg == WM_KEYDOWN && tabs && key_down(hwnd, tabs, wparam))
        return 0;
    LRESULT result = 0;
    if (control_lifecycle(hwnd, msg, wparam, lparam, make_tabs, &result))
        return result;
    if (!(tabs = control_widget<QTabBar>(hwnd)))
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_CREATE:
        // The tabs stand at the top; the rest of the control is the pages' display area.
        if (QLayout* layout = tabs->parentWidget()->layout())
            layout->setAlignment(tabs, Qt::AlignTop);
        QObject::connect(tabs, &QTabBar::currentChanged, tabs, [hwnd] {
            NMHDR header{};
            ControlHost::of(hwnd)->notify(header, TCN_SELCHANGE);
        });
        return 0;
    case TCM_GETITEMCOUNT:
        return tabs->count();
    case TCM_GETCURSEL:
        return tabs->currentIndex();
    case TCM_GETITEMW:
        return get_item(tabs, wparam, reinterpret_cast<TCITEMW*>(lparam));
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lparam);
        if (!r || !valid(tabs, wparam))
            return FALSE;
        QRect tab = tabs->tabRect(int(wparam));
        *r = RECT{tab.left(), tab.top(), tab.right() + 1, tab.bottom() + 1};
        return TRUE;
    }
    case TCM_ADJUSTRECT:
        if (lparam)
            adjust(tabs, wparam, reinterpret_cast<RECT*>(lparam));
        return 0;
    case WM_GETDLGCODE: {
        // Ctrl+Tab changes the tab rather than the focus.
        auto* key = reinterpret_cast<const MSG*>(lparam);
        bool ctrl_tab = key && key->message == WM_KEYDOWN && is_ctrl_tab(hwnd, key->wParam);
        return DLGC_WANTARROWS | (ctrl_tab ? DLGC_WANTTAB : 0);
    }
    default:
        return setter(hwnd, tabs, msg, wparam, lparam);
    }
}

} // namespace

const ControlClass kTabClass{WC_TABCONTROLW, tab_proc};

} // namespace velm::ui
