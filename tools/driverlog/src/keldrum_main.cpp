// The program's application object. The SDK compiled into it reads its log options when the
// program starts (its identity's log options loader).
#include "keldrum_app.h"

CKeldrumApp theApp;
