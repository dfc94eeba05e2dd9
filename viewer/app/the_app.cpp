// The program's one application object; velmui_main's main() runs it.
#include "app/velmora_app.h"

CVelmoraApp theApp;
