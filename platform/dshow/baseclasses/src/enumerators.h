// The pin and media-type enumerators filters hand out.
#pragma once

#include "streams/filter.h"

// Pins of the filter in order; VFW_E_ENUM_OUT_OF_SYNC once the filter's pins changed.
HRESULT make_pin_enumerator(CBaseFilter* filter, IEnumPins** out);
// The pin's types by position, each a CoTaskMemAlloc'ed copy; VFW_E_ENUM_OUT_OF_SYNC once the
// pin's type version changed.
HRESULT make_media_type_enumerator(CBasePin* pin, IEnumMediaTypes** out);
