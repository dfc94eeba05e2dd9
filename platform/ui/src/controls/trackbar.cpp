// msctls_trackbar32 on QSlider. Dragging sends TB_THUMBTRACK per step, then TB_THUMBPOSITION
// and TB_ENDTRACK; keys and page clicks send their code and TB_ENDTRACK; setters send nothing.
// Ticks go below (right of) the bar, above (left of) it with TBS_TOP, on both sides with
// TBS_BOTH, nowhere with TBS_NOTICKS.
#include "commctrl.h"
#include "control_host.h"
#include "controls.h"

#include <QSignalBlocker>
#include <QSlider>

namespace velm::ui {
namespace {

// Null when the window has no host or its widget is not a QSlider; trackbar_proc then leaves the
// message to DefWindowProcW.
QSlider* slider_of(HWND hwnd) {
    auto* host = ControlHost::of(hwnd);
    return host ? qobject_cast<QSlider*>(host->widget()) : nullptr;
}

// The order decides when styles are combined: TBS_NOTICKS beats TBS_BOTH, which beats TBS_TOP. Qt
// reads "above" as left and "below" as right on a vertical slider.
QSlider::TickPosition ticks_of(DWORD style) {
    if (style & TBS_NOTICKS)
        return QSlider::NoTicks;
    if (style & TBS_BOTH)
        return QSlider::TicksBothSides;
    return (style & TBS_TOP) ? QSlider::TicksAbove : QSlider::TicksBelow;
}

QWidget* make_slider(HWND, const CREATESTRUCTW& cs) {
    auto* slider = new QSlider((cs.style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setPageStep(20);
    slider->setTickPosition(ticks_of(DWORD(cs.style)));
    return slider;
}

// Maps a QAbstractSlider action to its notification code. The default would cover SliderMove and
// SliderNoAction, which connect_user_signals filters out before calling.
WORD code_of(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return TB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return TB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return TB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return TB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return TB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return TB_BOTTOM;
    default:
        return TB_THUMBTRACK;
    }
}

// The slider's orientation picks the message, and lParam carries the trackbar's handle. Only the
// two thumb codes carry a position, cut to 16 bits: 70000 arrives as 4464, while TBM_GETPOS gives
// the full value.
void scroll(HWND hwnd, QSlider* slider, WORD code, int position) {
    UINT msg = slider->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    bool positioned = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    SendMessageW(GetParent(hwnd), msg, MAKEWPARAM(code, positioned ? position : 0),
                 reinterpret_cast<LPARAM>(hwnd));
}

// The slider is the context object of each connection, so the lambdas that capture it are
// disconnected when it is destroyed.
void connect_user_signals(HWND hwnd, QSlider* slider) {
    QObject::connect(slider, &QAbstractSlider::sliderMoved, slider,
                     [hwnd, slider](int value) { scroll(hwnd, slider, TB_THUMBTRACK, value); });
    QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, [hwnd, slider] {
        scroll(hwnd, slider, TB_THUMBPOSITION, slider->value());
        scroll(hwnd, slider, TB_ENDTRACK, 0);
    });
    // Steps that are not drags: the code once the value moved, then the end.
    QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [hwnd, slider](int action) {
        // Drags are already reported through sliderMoved and sliderReleased; passing SliderMove on
        // here would report them twice.
        if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction)
            return;
        // Qt emits actionTriggered before it updates the value. Queuing the call lets value()
        // return the new position, and Qt drops the call if the slider is destroyed first.
        QMetaObject::invokeMethod(
            slider,
            [hwnd, slider, code = code_of(action)] {
                scroll(hwnd, slider, code, slider->value());
                scroll(hwnd, slider, TB_ENDTRACK, 0);
            },
            Qt::QueuedConnection);
    });
}

LRESULT setter(QSlider* slider, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Qt emits sliderMoved when the value is set while the thumb is held down, which would send
    // TB_THUMBTRACK; the blocker prevents that until the function returns.
    QSignalBlocker quiet(slider);
    switch (msg) {
    case TBM_SETPOS:
        slider->setValue(int(lparam));
        return 0;
    case TBM_SETRANGE:
        // Minimum in the low word, maximum in the high word, both signed: a low word of 0xFFF6
        // means -10. Qt moves the current value into the new range.
        slider->setRange(short(LOWORD(lparam)), short(HIWORD(lparam)));
        return 0;
    case TBM_SETRANGEMIN:
        slider->setMinimum(int(lparam));
        return 0;
    case TBM_SETRANGEMAX:
        slider->setMaximum(int(lparam));
        return 0;
    case TBM_SETTICFREQ:
        slider->setTickInterval(int(wparam));
        return 0;
    case TBM_SETPAGESIZE: {
        int old = slider->pageStep();
        slider->setPageStep(int(lparam));
        return old;
    }
    case TBM_SETLINESIZE: {
        int old = slider->singleStep();
        slider->setSingleStep(int(lparam));
        return old;
    }
    }
    // The answer for a message in the caller's range that has no case above; DefWindowProcW does
    // not see it.
    return -1;
}

LRESULT CALLBACK trackbar_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (control_lifecycle(hwnd, msg, wparam, lparam, make_slider, &result))
        return result;
    auto* slider = slider_of(hwnd);
    if (!slider)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_CREATE:
        // Connected once, when the slider already exists but before the program can send it
        // messages through a returned handle.
        connect_user_signals(hwnd, slider);
        return 0;
    case TBM_GETPOS:
        return slider->value();
    case TBM_GETRANGEMIN:
        return slider->minimum();
    case TBM_GETRANGEMAX:
        return slider->maximum();
    case WM_GETDLGCODE:
        // Keeps a dialog from using the arrow keys to move the focus, so they reach the slider.
        return DLGC_WANTARROWS;
    }
    if (msg >= TBM_SETPOS && msg <= TBM_SETLINESIZE)
        return setter(slider, msg, wparam, lparam);
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace

const ControlClass kTrackbarClass{TRACKBAR_CLASSW, trackbar_proc};

} // namespace velm::ui
