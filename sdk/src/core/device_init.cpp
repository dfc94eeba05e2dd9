// Enumeration of the present boards, and opening the first one that opens.
#include "arg_checks.h"
#include "device_enumerator.h"

#include <new>

using namespace orvsdi;

namespace {

#define DEVICE_SITE(function) ORVSDI_LOG_SITE(log::kGroupEnumerator, function, log::kUnitDeviceInit)

// A new enumerator that lists at least one board, else NULL.
CDeviceEnumerator* new_enumerator() {
    // The nothrow form yields NULL when memory runs out, which callers treat like an empty list.
    // The caller owns the result.
    auto* enumerator = new (std::nothrow) CDeviceEnumerator;
    if (enumerator && enumerator->status() != ORVSDI_STATUS_OK) {
        delete enumerator;
        return nullptr;
    }
    return enumerator;
}

// The enumerations given out and not yet closed.
LiveHandles<CDeviceEnumerator>& live_enumerators() {
    static LiveHandles<CDeviceEnumerator> live;
    return live;
}

std::shared_ptr<CDeviceEnumerator> enumerator_of(ORVSDI_HDEVENUM handle, const log::Site& site) {
    return live_object(handle, u"hDevEnum", site,
                       [](const void* h) { return live_enumerators().Find(h); });
}

} // namespace

ORVSDI_HDEVENUM ORVSDI_EnumInit(void) {
    CDeviceEnumerator* enumerator = new_enumerator();
    // The registry takes over ownership together with the deleter. The caller gets a handle that
    // must be ended with ORVSDI_EnumClose.
    return enumerator ? live_enumerators().Add(enumerator, std::default_delete<CDeviceEnumerator>())
                      : nullptr;
}

BYTE ORVSDI_EnumNext(ORVSDI_HDEVENUM hDevEnum, ORVSDI_EnumData* pEnumData) {
    const auto enumerator = enumerator_of(hDevEnum, DEVICE_SITE("ORVSDI_EnumNext"));
    // All checks come before Next, so a refused call does not use up a record. The caller must set
    // cbSize beforehand; a size that is too small is refused without a log record.
    if (!enumerator || !pointer_given(pEnumData, u"pEnumData", DEVICE_SITE("ORVSDI_EnumNext")) ||
        pEnumData->cbSize < sizeof(ORVSDI_EnumData))
        return ORVSDI_STATUS_INVALID_PARAMETER;
    // The record is copied with its pointers, not with the data behind them, so the detail and
    // slot name belong to the enumeration and must not be used after it is closed.
    const ORVSDI_EnumData* record = enumerator->Next();
    if (!record)
        return ORVSDI_STATUS_NO_MORE_DEVICES;
    *pEnumData = *record;
    return ORVSDI_STATUS_OK;
}

BYTE ORVSDI_EnumClose(ORVSDI_HDEVENUM hDevEnum) {
    const bool closed =
        live_object(hDevEnum, u"hDevEnum", DEVICE_SITE("ORVSDI_EnumClose"),
                    [](const void* h) { return live_enumerators().Remove(h); }) != nullptr;
    return closed ? ORVSDI_STATUS_OK : ORVSDI_STATUS_INVALID_PARAMETER;
}

ORVSDI_HGRABBER ORVSDI_Init(void) {
    CDeviceEnumerator* enumerator = new_enumerator();
    if (!enumerator)
        return nullptr;
    ORVSDI_HGRABBER grabber = nullptr;
    // Tries the boards in listed order until one opens. A board that fails is passed over, and
    // running out of records ends the loop with NULL.
    while (!grabber) {
        const ORVSDI_EnumData* record = enumerator->Next();
        if (!record) {
            log::record(DEVICE_SITE("ORVSDI_Init"), log::kError, 0, u"No device left");
            break;
        }
        grabber = ORVSDI_InitByHandle(record->pDeviceInterfaceDetailData);
    }
    // Deleted only after the loop, because the detail passed to ORVSDI_InitByHandle lives inside
    // the enumerator.
    delete enumerator;
    return grabber;
}
