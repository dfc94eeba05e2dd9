/* The class framework's base: objects with run-time class information, strings, geometry. */
#pragma once

#include "velm/mfc/cstring.h"
#include "velm/mfc/object.h"
#include "velm/mfc/types.h"
