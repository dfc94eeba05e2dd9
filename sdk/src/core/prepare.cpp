/*
 * Prepares a port in a fixed order: check DMA access, refresh the camera status, compare with the
 * last preparation, send the format, build the ring. The port's copy of the camera data and its
 * ring change under port.lock, which is not held during the driver request or the ring build. A
 * failed request drops the copy, so the next call cannot take the unchanged shortcut and sends the
 * format again.
 */
#include "prepare.h"

#include "arg_checks.h"
#include "camera_status.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace orvsdi {

namespace {

// A difference in one of these fields is enough to send the format to the driver again and rebuild
// the ring.
bool same_format(const ORVSDI_CameraData& a, const ORVSDI_CameraData& b) {
    return a.PixelFormat == b.PixelFormat && a.TransferMode == b.TransferMode &&
           a.CameraStatus.Width == b.CameraStatus.Width &&
           a.CameraStatus.Height == b.CameraStatus.Height &&
           a.CameraStatus.Flags == b.CameraStatus.Flags;
}

VELMCTL_PREPARE_REQUEST prepare_request(BYTE port, const ORVSDI_CameraData& data) {
    VELMCTL_PREPARE_REQUEST r{};
    // Port 0 sends the pixel format in this field, other ports send the audio sample format.
    r.PixelFormat = static_cast<UCHAR>(port ? data.AudioSampleFormat : data.PixelFormat);
    r.VideoFormat = static_cast<UCHAR>(data.CameraStatus.Mode);
    r.DmaFormat = static_cast<UCHAR>(data.TransferMode);
    // Chip Reset, DVB_ASI, TIM_861, SW_EN, IOPROC_en, Standby
    const UCHAR discretes[6] = {0, 0, 1, 0, 1, 0};
    std::copy(std::begin(discretes), std::end(discretes), r.Discretes);
    return r;
}

// Keeps the client's data as the prepared copy; false when no copy can be had.
bool keep_prepared(PortRecord& port, const ORVSDI_CameraData& data,
                   VELMCTL_PREPARE_REQUEST& request) {
    std::lock_guard guard(port.lock);
    // An existing copy is overwritten in place, so memory is needed only when the port holds no
    // copy.
    if (!port.prepared)
        port.prepared.reset(new (std::nothrow) ORVSDI_CameraData);
    if (!port.prepared)
        return false;
    *port.prepared = data;
    if (port.prepared->CameraStatus.Mode == CAMERA_MODE_PROGRESSIVE)
        port.prepared->TransferMode = TRANSFER_FRAMES;
    // Built from the adjusted copy, not from data: a progressive camera asks the driver for
    // TRANSFER_FRAMES whatever the client chose.
    request = prepare_request(port.number, *port.prepared);
    return true;
}

bool unchanged(PortRecord& port, const ORVSDI_CameraData& data) {
    std::lock_guard guard(port.lock);
    return port.prepared && port.ring && port.ring->registered() &&
           same_format(data, *port.prepared);
}

StatusWord build_ring(ORVSDI_GIS& gis, PortRecord& port, DWORD frame_size) {
    std::shared_ptr<FrameRing> old;
    {
        std::lock_guard guard(port.lock);
        // Taken out under the lock but released outside it; a grab thread with its own reference
        // keeps the old ring alive until it lets go.
        old.swap(port.ring);
    }
    old.reset(); // the memory of the old ring goes before the new one is had
    const auto plan = plan_ring(port.buffer_count, frame_size, system_version());
    if (!plan)
        return make_status(ORVSDI_STATUS_NO_MEMORY);
    std::shared_ptr<FrameRing> ring;
    const StatusWord status = FrameRing::Build(gis, port.number, *plan, ring);
    std::lock_guard guard(port.lock);
    port.ring = std::move(ring);
    return status;
}

} // namespace

StatusWord prepare_port(ORVSDI_GIS& gis, PortRecord& port, ORVSDI_CameraData& data) {
    if (!has_dma_access(gis, port.number))
        return make_status(ORVSDI_STATUS_NO_ACCESS);
    // Must come before the comparison, because same_format() looks at the width, height and flags
    // in the status passed here.
    const StatusWord camera = read_camera_status(gis, port.number, data.CameraStatus);
    if (unchanged(port, data))
        return camera;
    VELMCTL_PREPARE_REQUEST request{};
    if (!keep_prepared(port, data, request))
        return make_status(ORVSDI_STATUS_NO_MEMORY);
    VELM_ANSWER_U32 answer{};
    const StatusWord status = gis.IOCtl(VELMCTL_DMA_PREPARE_GRABBING, port.number, &request,
                                        sizeof(request), &answer, sizeof(answer));
    if (status_byte(status) != ORVSDI_STATUS_OK) {
        std::lock_guard guard(port.lock);
        port.prepared.reset();
        return status;
    }
    return build_ring(gis, port, answer.Value);
}

BYTE prepare_camera_data(ORVSDI_GIS& gis, BYTE port, ORVSDI_CameraData* data) {
    if (!pointer_given(data, u"pCameraData", GRAB_SITE("noexp_ORVSDI_Prepare")))
        return ORVSDI_STATUS_INVALID_PARAMETER;
    return status_byte(prepare_port(gis, gis.port(port), *data));
}

} // namespace orvsdi

using namespace orvsdi;

BYTE noexp_ORVSDI_Prepare(ORVSDI_HGRABBER hGrabber, BYTE port, ORVSDI_CameraData* pCameraData) {
    const GrabberRef gis = grabber_on_port(hGrabber, port, GRAB_SITE("noexp_ORVSDI_Prepare"));
    return gis ? prepare_camera_data(*gis, port, pCameraData) : ORVSDI_STATUS_INVALID_PARAMETER;
}
