// The control window classes.
#pragma once

#include "windows.h"

namespace velm::ui {

struct ControlClass {
    LPCWSTR name;
    WNDPROC proc;
};

extern const ControlClass kButtonClass;
extern const ControlClass kEditClass;
extern const ControlClass kComboBoxClass;
extern const ControlClass kTrackbarClass;

} // namespace velm::ui
