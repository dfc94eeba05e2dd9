// Grabbing, snapping, statistics and the capture reset.
#include "arg_checks.h"
#include "identity/build_identity.h"
#include "camera_status.h"
#include "grab_control.h"
#include "prepare.h"

using namespace orvsdi;

namespace {

// A request with the header alone.
StatusWord dma_request(ORVSDI_GIS& gis, DWORD code, BYTE port, void* answer, DWORD answer_size) {
    // Left zeroed, since IOCtl writes the port and the instance key into it before sending.
    VELMCTL_HEADER request{};
    return gis.IOCtl(code, port, &request, sizeof(request), answer, answer_size);
}

// The instance when the handle and the port are valid and the port holds DMA access; else the
// status to return, in *status.
GrabberRef dma_port(ORVSDI_HGRABBER handle, BYTE port, const log::Site& site, BYTE* status) {
    const GrabberRef gis = grabber_on_port(handle, port, site);
    *status = ORVSDI_STATUS_INVALID_PARAMETER;
    // Access is tested only for a handle that resolved, so a bad handle gives INVALID_PARAMETER
    // and a good one without access gives NO_ACCESS. On success *status still holds
    // INVALID_PARAMETER; callers must read it only when the returned reference is null.
    if (gis && !has_dma_access(*gis, port)) {
        *status = ORVSDI_STATUS_NO_ACCESS;
        return nullptr;
    }
    return gis;
}

} // namespace

StatusWord orvsdi::read_grab_stat(ORVSDI_GIS& gis, BYTE port, ORVSDI_GrabStat& stat) {
#pragma pack(push, 1)
    // Packed so that the statistics start right behind the 4-byte Result.
    struct {
        ULONG Result;
        VELM_STATISTICS Statistics;
    } answer{};
#pragma pack(pop)
    const StatusWord status =
        dma_request(gis, VELMCTL_GET_STATISTICS, port, &answer, sizeof(answer));
    // On failure stat keeps what the caller had in it.
    if (status_byte(status) != ORVSDI_STATUS_OK)
        return status;
    const ULONG* words = answer.Statistics.Words; // word n of the answer is words[n - 1]
    // By that numbering words[13] is word 14 of the answer, at bytes 56 to 59, with Result as word
    // 0 at bytes 0 to 3.
    stat.CameraRate = words[13];
    stat.GrabbingRate = words[15];
    stat.GrabbingCount = words[11];
    stat.DropCount = words[6];
    stat.OverrunCount = words[7];
    return status;
}

BYTE ORVSDI_StartGrab(ORVSDI_HGRABBER hGrabber, BYTE port, DWORD dwSkipFrame,
                      ORVSDI_CameraData* pCameraData, ORVSDI_GrabCallback callback,
                      void* pUserData) {
    const log::Site site = GRAB_SITE("ORVSDI_StartGrab");
    const GrabberRef gis = grabber_on_port(hGrabber, port, site);
    if (!gis)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    // Tested here and not through dma_port, which returns the same status but writes no log record
    // of its own for it.
    if (!has_dma_access(*gis, port)) {
        log::record(site, log::kError, ORVSDI_STATUS_NO_ACCESS, u"No DMA Access!");
        return ORVSDI_STATUS_NO_ACCESS;
    }
    return start_grab(*gis, gis->port(port), dwSkipFrame, pCameraData, callback, pUserData);
}

BYTE ORVSDI_StopGrab(ORVSDI_HGRABBER hGrabber, BYTE port) {
    BYTE status = 0;
    // The reference keeps the instance alive while stop_grab runs, even if another thread ends the
    // handle meanwhile.
    const GrabberRef gis = dma_port(hGrabber, port, GRAB_SITE("ORVSDI_StopGrab"), &status);
    return gis ? stop_grab(*gis, gis->port(port)) : status;
}

BYTE ORVSDI_GetGrabStat(ORVSDI_HGRABBER hGrabber, BYTE port, ORVSDI_GrabStat* pGrabStat) {
    // Statistics need a valid handle, port and target, but no DMA access.
    const GrabberRef gis =
        grabber_on_port(hGrabber, port, pGrabStat, u"pGrabStat", GRAB_SITE("ORVSDI_GetGrabStat"));
    return gis ? status_byte(read_grab_stat(*gis, port, *pGrabStat))
               : ORVSDI_STATUS_INVALID_PARAMETER;
}

BYTE ORVSDI_SnapFrames(ORVSDI_HGRABBER hGrabber, BYTE port, ORVSDI_CameraData* pCameraData,
                       void* lpBuffer, DWORD dwBufferSize, DWORD* pdwFrameSize) {
    const log::Site site = GRAB_SITE("ORVSDI_SnapFrames");
    // Replaces the port before it is first used, so the access check, the preparation and the ring
    // below all work on port 0.
    if (build::port0_rule())
        port = 0;
    BYTE status = 0;
    const GrabberRef gis = dma_port(hGrabber, port, site, &status);
    if (!gis)
        return status;
    status = prepare_camera_data(*gis, port, pCameraData);
    if (status != ORVSDI_STATUS_OK)
        return status;
    PortRecord& record = gis->port(port);
    // Taken after the preparation. Without a ring the size is 0, and the last check then returns
    // FAILED even if the snap itself raised no error.
    const auto ring = record.current_ring();
    const DWORD frame_size = ring ? ring->frame_size() : 0;
    // Written before lpBuffer is tested, so a call with a null buffer still delivers the frame
    // size, although it returns INVALID_PARAMETER.
    if (pdwFrameSize)
        *pdwFrameSize = frame_size;
    if (!pointer_given(lpBuffer, u"lpBuffer", site))
        return ORVSDI_STATUS_INVALID_PARAMETER;
    // The driver snaps on port 0 only.
    if (!port_supported(port, site))
        return ORVSDI_STATUS_NOT_SUPPORTED;
    DWORD copied = 0;
    // Goes through RawRequest because the output is the caller's image buffer and has no Result in
    // front. IOCtl would clear the buffer and take the first four image bytes for a result code.
    const DWORD error = gis->RawRequest(VELMCTL_DMA_SNAP_IMAGE_0, nullptr, 0, lpBuffer,
                                        dwBufferSize, nullptr, false, &copied);
    // Done before the error is looked at, so it also runs after a failed snap.
    record.prepared_copy(*pCameraData);
    // A Win32 error decides first; without one the byte count does. For a frame_size of 4096, 4095
    // copied bytes give FAILED, while 4096 or more give OK.
    if (error != 0)
        return status_of_win32_error(error);
    // A snap that ended early (time-out, stop) did not deliver a whole frame.
    return frame_size != 0 && copied >= frame_size ? ORVSDI_STATUS_OK : ORVSDI_STATUS_FAILED;
}

BYTE ORVSDI_SetSnapTimeout(ORVSDI_HGRABBER hGrabber, BYTE port, DWORD dwMilliseconds) {
    BYTE status = 0;
    const GrabberRef gis = dma_port(hGrabber, port, GRAB_SITE("ORVSDI_SetSnapTimeout"), &status);
    if (!gis)
        return status;
    VELMCTL_U32_REQUEST request{};
    // Passed on as given; a limit, if there is one, is the driver's to apply.
    request.Value = dwMilliseconds;
    VELM_ANSWER answer{};
    return status_byte(gis->IOCtl(VELMCTL_DMA_SET_SNAP_TIMEOUT, port, &request, sizeof(request),
                                  &answer, sizeof(answer)));
}

BYTE ORVSDI_GetSnapTimeout(ORVSDI_HGRABBER hGrabber, BYTE port, DWORD* pdwMilliseconds) {
    BYTE status = 0;
    const GrabberRef gis = dma_port(hGrabber, port, GRAB_SITE("ORVSDI_GetSnapTimeout"), &status);
    if (!gis)
        return status;
    VELM_ANSWER_U32 answer{};
    status =
        status_byte(dma_request(*gis, VELMCTL_DMA_GET_SNAP_TIMEOUT, port, &answer, sizeof(answer)));
    // The target may be null: the request is made all the same and its status returned. On failure
    // the target is left alone.
    if (status == ORVSDI_STATUS_OK && pdwMilliseconds)
        *pdwMilliseconds = answer.Value;
    return status;
}

BYTE ORVSDI_ResetDMA(ORVSDI_HGRABBER hGrabber, BYTE port) {
    BYTE status = 0;
    const GrabberRef gis = dma_port(hGrabber, port, GRAB_SITE("ORVSDI_ResetDMA"), &status);
    if (!gis)
        return status;
    VELM_ANSWER answer{};
    // Needs DMA access, but the port's grab state is neither tested nor changed here.
    return status_byte(dma_request(*gis, VELMCTL_DMA_RESET_CAPTURE, port, &answer, sizeof(answer)));
}
