/* What resource scripts include: the window, control and resource constants. */
#pragma once

#include "windows.h"
#include "commctrl.h"

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
