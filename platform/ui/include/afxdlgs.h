/* The class framework's common dialogs. */
#pragma once

#include "afxwin.h"
#include "velm/mfc/file_dialog.h"
