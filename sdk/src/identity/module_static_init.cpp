// The module's one log options loader: it opens the SDK's log when the module (or program) that
// links this identity is loaded, and closes it when the module is unloaded.
#include "static_init.h"

namespace {

orvsdi::CStaticInit g_static_init;

} // namespace
