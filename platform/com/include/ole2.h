/* COM and OLE: the runtime, Automation types and property pages. */
#pragma once

#include "objbase.h"
#include "oleauto.h"
#include "olectl.h"
