/*
 * Picks a capture board by opening each in turn until the caller's test accepts one, and turns a
 * camera status into a whole frame rate.
 */
#include "shared.h"

namespace velm_capture {

// The caller owns the returned grabber, which is still open but without DMA access.
ORVSDI_HGRABBER ChooseBoard(BYTE port,
                            const std::function<bool(const ORVSDI_CameraStatus*)>& accept) {
    ORVSDI_HDEVENUM boards = ORVSDI_EnumInit();
    if (!boards)
        return nullptr;
    ORVSDI_HGRABBER chosen = nullptr;
    ORVSDI_EnumData record{};
    record.cbSize = sizeof(record);
    while (!chosen && ORVSDI_EnumNext(boards, &record) == ORVSDI_STATUS_OK) {
        ORVSDI_HGRABBER grabber = ORVSDI_InitByHandle(record.pDeviceInterfaceDetailData);
        if (!grabber)
            continue;
        ORVSDI_CameraStatus status{};
        const bool read = ORVSDI_GetDMAAccess(grabber, port) == ORVSDI_STATUS_OK;
        if (read) {
            ORVSDI_GetCameraStatus(grabber, port, &status);
            ORVSDI_ReleaseDMAAccess(grabber, port);
        }
        // The test runs for a refused board too, so `accept` must handle nullptr.
        if (accept(read ? &status : nullptr))
            chosen = grabber;
        else
            ORVSDI_Done(grabber);
    }
    ORVSDI_EnumClose(boards);
    return chosen;
}

int FpsOfCameraStatus(const ORVSDI_CameraStatus& status) {
    const int rate = status.Standard == 16 ? 24 : status.Rate;
    if (rate == 0)
        return 25;
    // A rate of 60 with Mode set gives 30. A rate of 1 would halve to 0 and is raised to 1, so
    // callers can divide by the result.
    const int fps = status.Mode ? rate / 2 : rate;
    return fps > 0 ? fps : 1;
}

} // namespace velm_capture
