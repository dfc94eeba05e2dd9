// Runs a service call where it belongs: on the GUI thread (another thread waits for it), or on
// the caller's thread when there is no GUI thread. The owner is disabled meanwhile.
#pragma once

#include "velm/ui/dialog_service.h"

#include <functional>

namespace velm::ui {

void run_service_call(HWND owner, const std::function<void(DialogService&)>& call);

} // namespace velm::ui
