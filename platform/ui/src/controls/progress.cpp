// msctls_progress32 on QProgressBar: range 0..100 and step 10 until set; positions are clamped
// to the range, and PBM_STEPIT past the maximum starts again from the minimum.
#include "commctrl.h"
#include "control_host.h"
#include "controls.h"

#include <QProgressBar>

#include <algorithm>

namespace velm::ui {
namespace {

// QProgressBar has no step of its own, so the subclass carries it; control_widget finds the bar by
// this type.
class ProgressBar : public QProgressBar {
public:
    int step = 10;
};

QWidget* make_bar(HWND, const CREATESTRUCTW& cs) {
    auto* bar = new ProgressBar;
    bar->setOrientation((cs.style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// QProgressBar forgets its value when the range moves past it: the position is put back, clamped.
LRESULT set_range(ProgressBar* bar, int low, int high) {
    // The old range is read before it is replaced, with 16 bits for each end.
    LRESULT old = MAKELONG(bar->minimum(), bar->maximum());
    int position = bar->value();
    // A high end below the low one is raised to it, so 50 and 20 give the range 50..50 and keep
    // the later clamp valid.
    bar->setRange(low, std::max(low, high));
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    return old;
}

// Takes a wide integer so that a sum beyond the range of int is clamped before it is narrowed.
// Returns the position before the change.
LRESULT set_position(ProgressBar* bar, long long position) {
    int old = bar->value();
    bar->setValue(int(std::clamp<long long>(position, bar->minimum(), bar->maximum())));
    return old;
}

LRESULT CALLBACK progress_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (control_lifecycle(hwnd, msg, wparam, lparam, make_bar, &result))
        return result;
    auto* bar = control_widget<ProgressBar>(hwnd);
    if (!bar)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
    case PBM_SETRANGE:
        // Both ends are unsigned 16-bit halves of lparam: 0x00C80000 gives 0..200.
        return set_range(bar, WORD(LOWORD(lparam)), WORD(HIWORD(lparam)));
    case PBM_SETRANGE32:
        return set_range(bar, int(wparam), int(lparam));
    case PBM_GETRANGE:
        if (auto* range = reinterpret_cast<PPBRANGE>(lparam))
            *range = PBRANGE{bar->minimum(), bar->maximum()};
        // wparam chooses which end is returned; the structure is filled with both when lparam
        // points to one.
        return wparam ? bar->minimum() : bar->maximum();
    case PBM_SETPOS:
        return set_position(bar, int(wparam));
    case PBM_DELTAPOS:
        return set_position(bar, (long long)bar->value() + int(wparam));
    case PBM_GETPOS:
        return bar->value();
    case PBM_SETSTEP:
        return std::exchange(bar->step, int(wparam));
    case PBM_STEPIT: {
        long long next = (long long)bar->value() + bar->step;
        // With range 0..100 and step 10, 95 goes to 105 and wraps to 0 + 5 = 5, while 90 goes to
        // 100 and stays there. A negative step does not wrap; set_position stops it at the
        // minimum.
        if (next > bar->maximum())
            next = bar->minimum() + (next - bar->maximum());
        return set_position(bar, next);
    }
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace

const ControlClass kProgressClass{PROGRESS_CLASSW, progress_proc};

} // namespace velm::ui
