/* The class framework's extensions: control bars. */
#pragma once

#include "afxwin.h"
