/* The media layer: interfaces, types, class ids, codes and event codes. */
#pragma once

#include <windows.h>

#include <ole2.h>

#include "amvideo.h"
#include "control.h"
#include "errors.h"
#include "evcode.h"
#include "mmreg.h"
#include "strmif.h"
#include "uuids.h"
#include "vfwmsgs.h"
