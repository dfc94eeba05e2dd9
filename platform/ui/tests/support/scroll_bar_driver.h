// Drives a window's scroll bars as a user does, with QTest.
#pragma once

#include "velm/ui/surface.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace velm::ui::testing {

// The window's shown horizontal or vertical bar, or null.
inline QScrollBar* scroll_bar(HWND hwnd, int bar) {
    QWidget* window = widget_of(hwnd);
    auto* found =
        window ? window->findChild<QScrollBar*>(bar == SB_HORZ ? "velm-hscroll" : "velm-vscroll",
                                                Qt::FindDirectChildrenOnly)
               : nullptr;
    return found && found->isVisibleTo(window) ? found : nullptr;
}

inline QRect part_of(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// Presses the thumb, drags it to `fraction` of the groove and lets it go there.
inline void drag_thumb(QScrollBar* bar, double fraction) {
    QRect groove = part_of(bar, QStyle::SC_ScrollBarGroove);
    QPoint from = part_of(bar, QStyle::SC_ScrollBarSlider).center();
    QPoint to = bar->orientation() == Qt::Vertical
                    ? QPoint(from.x(), groove.top() + int(groove.height() * fraction))
                    : QPoint(groove.left() + int(groove.width() * fraction), from.y());
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, to);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

// One click on an arrow (SC_ScrollBarAddLine, ...) or a page area.
inline void click_part(QScrollBar* bar, QStyle::SubControl part) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, part_of(bar, part).center());
}

} // namespace velm::ui::testing
