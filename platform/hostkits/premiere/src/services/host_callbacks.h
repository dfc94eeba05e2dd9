// The host functions of host_callbacks.cpp, for the services to hand out.
#pragma once

#include "velm_recmod.h"

namespace velm::premierehost {

void install_callbacks(RecMemoryTable& memory, RecHostNotice& notice, RecHostAccess& access,
                       RecErrorSuite& error_suite);
RecStatusFn status_callback();
RecStartFn start_callback();
RecSizeReportFn size_report_callback();

} // namespace velm::premierehost
