/*
 * Turns away every record whatever its severity, so record() returns at once.
 */
#include "log_site.h"

namespace orvsdi::log {

bool record_needed(DWORD severity) {
    (void)severity;
    return false;
}

} // namespace orvsdi::log
