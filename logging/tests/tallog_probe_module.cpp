// A module that compiles the log service in, as the host plug-ins do.
#include "TalLog.h"

extern "C" __attribute__((visibility("default"))) int tallog_probe_create(DWORD handle) {
    return TLCreateOwnLog(handle);
}
