/*
 * Turns two build options into functions; the log tag is mandatory, while the port rule defaults
 * to off.
 */
#include "build_identity.h"

#ifndef ORVSDI_LOG_TAG
#error "each build of the SDK defines ORVSDI_LOG_TAG"
#endif
#ifndef ORVSDI_PORT0_RULE
#define ORVSDI_PORT0_RULE 0
#endif

namespace orvsdi::build {

DWORD log_handle() {
    return ORVSDI_LOG_TAG;
}

bool port0_rule() {
    return ORVSDI_PORT0_RULE != 0;
}

} // namespace orvsdi::build
