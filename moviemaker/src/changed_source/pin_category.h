// IKsPropertySet of a capture pin: the pin category, read only. Shared by the movie writer's
// sources and the capture filters' pins.
#pragma once

#include "changed_source.h"

HRESULT GetCapturePinCategory(REFGUID set, DWORD id, void* data, DWORD size, DWORD* returned);
HRESULT QueryCapturePinCategory(REFGUID set, DWORD id, DWORD* support);
