/* The class framework's extensions: control bars. */
#pragma once

#include "afxdlgs.h"
#include "afxwin.h"
#include "velm/mfc/status_bar.h"
#include "velm/mfc/tool_bar.h"
