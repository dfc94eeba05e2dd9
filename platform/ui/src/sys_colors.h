// System colours as Qt colours, and the brushes windows name for their backgrounds.
#pragma once

#include "windows.h"

#include <QBrush>

#include <optional>

namespace velm::ui {

// A class or WM_CTLCOLOR* brush: an HBRUSH, or a COLOR_ index + 1. Empty for anything else.
std::optional<QBrush> brush_of(HBRUSH brush);

// DefWindowProcW's WM_CTLCOLOR*: the system colours on the DC, the face brush (the window brush
// for edits and list boxes).
bool default_control_colour(UINT msg, WPARAM hdc, LRESULT* result);

// The brush of a WM_CTLCOLOR* `answer`; when it names none, the default one for `msg`, whose
// colours then go on the DC too.
std::optional<QBrush> answered_brush(UINT msg, WPARAM hdc, LRESULT answer);

} // namespace velm::ui
