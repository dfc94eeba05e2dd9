/*
 * Sends one slot request to the driver and hands out only what the returned byte count covers. The
 * slot number and the text are independent, optional outputs, and a caller can learn the text's
 * length before supplying a buffer.
 */
#include "slot_info.h"

#include "identity/log_site.h"
#include "protocol.h"

#include <algorithm>
#include <cstring>

using namespace orvsdi;

namespace {

// Characters of the location text within the bytes the driver returned, at most the area.
size_t text_length(const VELM_ANSWER_SLOT_INFO& answer, DWORD returned) {
    constexpr size_t kTextOffset = offsetof(VELM_ANSWER_SLOT_INFO, Slot.Text);
    constexpr size_t kAreaChars = sizeof(answer.Slot.Text) / sizeof(WCHAR);
    // The test against the offset comes first because the subtraction is unsigned and would wrap
    // on a short answer.
    const size_t chars =
        returned > kTextOffset ? std::min((returned - kTextOffset) / sizeof(WCHAR), kAreaChars) : 0;
    const WCHAR* text = answer.Slot.Text;
    // Without a terminator the search ends at chars, so the text never runs past the returned
    // bytes.
    return std::find(text, text + chars, u'\0') - text;
}

} // namespace

BYTE noexp_ORVSDI_GetSlotInfo(HANDLE device, DWORD* slot_number, WCHAR* text, DWORD* length) {
    VELMCTL_HEADER request{};
    VELM_ANSWER_SLOT_INFO answer{};
    DWORD returned = 0;
    if (!DeviceIoControl(device, VELMCTL_GET_SLOT_INFO, &request, sizeof(request), &answer,
                         sizeof(answer), &returned, nullptr)) {
        const DWORD error = GetLastError();
        log::record(ORVSDI_LOG_SITE(log::kGroupEnumerator, "noexp_ORVSDI_GetSlotInfo",
                                    log::kUnitDeviceInit),
                    log::kError, log::kCodeIoFirstCall,
                    u"First chanceDeviceIOCtl(VelmCTL_GET_SLOT_INFO) failed. ErrorCode=%d(0x%08X).",
                    error, error);
        return ORVSDI_STATUS_FAILED;
    }
    if (slot_number && returned >= offsetof(VELM_ANSWER_SLOT_INFO, Slot.Text))
        *slot_number = answer.Slot.SlotNumber;
    if (!length)
        return ORVSDI_STATUS_OK;
    const size_t chars = text_length(answer, returned);
    // Room for the terminator is included: a text of 3 characters needs 4.
    const DWORD needed = static_cast<DWORD>(chars + 1);
    BYTE result = ORVSDI_STATUS_INVALID_PARAMETER;
    // A null text or a short buffer leaves the text unwritten and keeps result 1, while the needed
    // length is still reported.
    if (text && *length >= needed) {
        std::memcpy(text, answer.Slot.Text, chars * sizeof(WCHAR));
        text[chars] = u'\0';
        result = ORVSDI_STATUS_OK;
    }
    *length = needed;
    return result;
}
