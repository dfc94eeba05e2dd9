/* The class framework's common-control wrappers. */
#pragma once

#include "afxwin.h"
#include "velm/mfc/common_controls.h"
