// Enumeration of the present boards, and opening the first one that opens.
#include "arg_checks.h"
#include "device_enumerator.h"

#include <new>

using namespace orvsdi;

namespace {

// Fixes the log group and unit for this code, so that each export adds only its own name.
#define DEVICE_SITE(function) ORVSDI_LOG_SITE(log::kGroupEnumerator, function, log::kUnitDeviceInit)

// A new enumerator that lists at least one board, else NULL.
CDeviceEnumerator* new_enumerator() {
    // The nothrow form turns a failed allocation into NULL, which the C exports can return,
    // instead of a bad_alloc crossing into C callers.
    auto* enumerator = new (std::nothrow) CDeviceEnumerator;
    if (enumerator && enumerator->status() != ORVSDI_STATUS_OK) {
        delete enumerator;
        return nullptr;
    }
    return enumerator;
}

// Only NULL is detected and logged. The cast relies on the handle coming from ORVSDI_EnumInit and
// not being closed yet.
CDeviceEnumerator* enumerator_of(ORVSDI_HDEVENUM handle, const log::Site& site) {
    return pointer_given(handle, u"hDevEnum", site) ? static_cast<CDeviceEnumerator*>(handle)
                                                    : nullptr;
}

} // namespace

ORVSDI_HDEVENUM ORVSDI_EnumInit(void) {
    return new_enumerator();
}

BYTE ORVSDI_EnumNext(ORVSDI_HDEVENUM hDevEnum, ORVSDI_EnumData* pEnumData) {
    CDeviceEnumerator* enumerator = enumerator_of(hDevEnum, DEVICE_SITE("ORVSDI_EnumNext"));
    // A short cbSize is refused without a log record, unlike the two NULL cases.
    if (!enumerator || !pointer_given(pEnumData, u"pEnumData", DEVICE_SITE("ORVSDI_EnumNext")) ||
        pEnumData->cbSize < sizeof(ORVSDI_EnumData))
        return ORVSDI_STATUS_INVALID_PARAMETER;
    const ORVSDI_EnumData* record = enumerator->Next();
    if (!record)
        return ORVSDI_STATUS_NO_MORE_DEVICES;
    *pEnumData = *record;
    return ORVSDI_STATUS_OK;
}

BYTE ORVSDI_EnumClose(ORVSDI_HDEVENUM hDevEnum) {
    CDeviceEnumerator* enumerator = enumerator_of(hDevEnum, DEVICE_SITE("ORVSDI_EnumClose"));
    if (!enumerator)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    delete enumerator;
    return ORVSDI_STATUS_OK;
}

ORVSDI_HGRABBER ORVSDI_Init(void) {
    CDeviceEnumerator* enumerator = new_enumerator();
    if (!enumerator)
        return nullptr;
    ORVSDI_HGRABBER grabber = nullptr;
    // Tries the boards in listing order until one opens, so a board that fails to open does not
    // hide a later one.
    while (!grabber) {
        const ORVSDI_EnumData* record = enumerator->Next();
        if (!record) {
            log::record(DEVICE_SITE("ORVSDI_Init"), log::kError, 0, u"No device left");
            break;
        }
        grabber = ORVSDI_InitByHandle(record->pDeviceInterfaceDetailData);
    }
    // Deleted only after the loop, because the detail block passed to ORVSDI_InitByHandle belongs
    // to the enumerator.
    delete enumerator;
    return grabber;
}
