/* The kernel-mode header a driver includes first; the declarations live in wdm.h. */
#pragma once

#include "wdm.h"
