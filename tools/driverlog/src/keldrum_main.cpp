// The program's application object, and the module-global object of the SDK compiled into it,
// which reads the SDK's log options when the program starts.
#include "keldrum_app.h"

#include "core/static_init.h"

CKeldrumApp theApp;

namespace {

orvsdi::CStaticInit g_sdk_static_init;

} // namespace
