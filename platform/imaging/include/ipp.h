/* The image primitives the system uses. */
#pragma once

#include "ippdefs.h"
#include "ippi.h"
