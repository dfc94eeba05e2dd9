// The base classes of filter modules: a static library compiled into each module (link it
// whole, so that DllGetClassObject and DllCanUnloadNow are exported).
#pragma once

#include <dshow.h>

#include "streams/allocator.h"
#include "streams/filter.h"
#include "streams/media_type.h"
#include "streams/property_page.h"
#include "streams/server.h"
#include "streams/source.h"
#include "streams/sync.h"
#include "streams/transform.h"
#include "streams/unknown.h"
