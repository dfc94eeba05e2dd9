// The control classes are global classes of the process while a GUI thread runs.
#include "control_host.h"
#include "controls.h"

namespace velm::ui {
namespace {

const ControlClass* const kClasses[] = {
    &kButtonClass,  &kEditClass,     &kComboBoxClass, &kTrackbarClass, &kStaticClass,
    &kListBoxClass, &kProgressClass, &kUpDownClass,   &kTabClass,      &kTooltipClass};

} // namespace

void register_controls() {
    for (const auto* c : kClasses) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = c->proc;
        wc.cbWndExtra = sizeof(LONG_PTR); // the ControlHost
        wc.lpszClassName = c->name;
        RegisterClassExW(&wc);
    }
}

void unregister_controls() {
    for (const auto* c : kClasses)
        UnregisterClassW(c->name, nullptr);
}

} // namespace velm::ui
