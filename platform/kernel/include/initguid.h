/* GUIDs are defined where DEFINE_GUID is used (see velm_basetypes.h); nothing more to do. */
#pragma once

#include "velm_basetypes.h"
