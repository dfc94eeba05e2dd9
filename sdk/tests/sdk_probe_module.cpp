// A module that compiles the SDK in, as a host's plug-in does: the two archives, an identity of
// its own and tallog_static, with no list of exports (its hidden symbols and the archives' own
// option keep the SDK in).
#include "ORVSDI.h"

extern "C" __attribute__((visibility("default"))) BYTE sdk_probe_read_lut() {
    return ORVSDI_ReadLUTFileA(nullptr, "unused.txt");
}
