// The compiled-in SDK's log options, read when the module is loaded; its log closed when the
// module is unloaded.
#include "core/static_init.h"

namespace {

orvsdi::CStaticInit g_sdk_static_init;

} // namespace
