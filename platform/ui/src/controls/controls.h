// The control window classes.
#pragma once

#include "windows.h"

namespace velm::ui {

// Pairs a class name with its window procedure; register_controls registers one window class from
// each pair.
struct ControlClass {
    LPCWSTR name;
    WNDPROC proc;
};

// The extern matters: a const object at namespace scope would otherwise be private to its own
// source file.
extern const ControlClass kButtonClass;
extern const ControlClass kEditClass;
extern const ControlClass kComboBoxClass;
extern const ControlClass kTrackbarClass;
extern const ControlClass kStaticClass;
extern const ControlClass kListBoxClass;
extern const ControlClass kProgressClass;
extern const ControlClass kUpDownClass;
extern const ControlClass kTabClass;
extern const ControlClass kTooltipClass;

} // namespace velm::ui
