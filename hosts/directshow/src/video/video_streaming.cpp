// The video pin between pause and stop: the grab on port 0 and the frames it delivers on the
// SDK's grab thread. The callback never takes the filter lock: it tests the pin's streaming flag,
// set last by Active and cleared first by Inactive, which then waits for a running callback.
#include "video.h"

using namespace velm_capture;

namespace {

constexpr WCHAR kPin[] = u"CVelmStream";
constexpr WCHAR kCallback[] = u"SDIGrabVideoCallback";

// Any other subtype is treated as YUY2, whose rows are copied unchanged.
VideoFill FillOfSubtype(const GUID& subtype) {
    if (subtype == MEDIASUBTYPE_RGB24)
        return VideoFill::RGB24;
    if (subtype == MEDIASUBTYPE_UYVY)
        return VideoFill::UYVY;
    if (subtype == MEDIASUBTYPE_RGB32)
        return VideoFill::RGB32;
    return VideoFill::YUY2;
}

} // namespace

void CVelmStream::StaticVideoCallback(void* pUserData, const ORVSDI_FrameInfo* pFrameInfo) {
    static_cast<CVelmStream*>(pUserData)->SDIGrabVideoCallback(pFrameInfo);
}

// DMA access, ring size and grab start on port 0; the fill follows the connection's subtype.
HRESULT CVelmStream::StartVideoGrab() {
    // The grab needs this access first, and each successful call must be paired with a release.
    if (ORVSDI_GetDMAAccess(m_hGrabber, m_nPort) != ORVSDI_STATUS_OK)
        return E_UNEXPECTED;
    ORVSDI_SetBufferCount(m_hGrabber, m_nPort, 10);
    m_fill = FillOfSubtype(m_mt.subtype);
    // Held across the start because the SDK fills in the camera status there, and AutoWB may ask
    // for a copy at the same time.
    std::lock_guard lock(m_cameraDataLock);
    m_CameraData = {};
    // Both RGB fills want three-byte pixels from the SDK; RGB32 is widened later in Fill.
    m_CameraData.PixelFormat = m_fill == VideoFill::RGB24 || m_fill == VideoFill::RGB32
                                   ? PIXEL_FORMAT_RGB_24BIT
                                   : PIXEL_FORMAT_YCRCB_16BIT;
    m_CameraData.TransferMode = TRANSFER_FRAMES;
    m_nFrames = 0;
    if (ORVSDI_StartGrab(m_hGrabber, m_nPort, 0, &m_CameraData, StaticVideoCallback, this) !=
        ORVSDI_STATUS_OK) {
        ORVSDI_ReleaseDMAAccess(m_hGrabber, m_nPort);
        return E_UNEXPECTED;
    }
    // The rate is known only now, since the status was cleared before the start.
    m_nFps = FpsOfCameraStatus(m_CameraData.CameraStatus);
    return S_OK;
}

HRESULT CVelmStream::Active() {
    CAutoLock lock(m_pFilter->pStateLock());
    HRESULT hr = S_OK;
    // False means there is nothing to start, and hr already holds the result to return.
    if (!BeginActive(&hr))
        return hr;
    // Commits the allocator, without which the callback could get no buffers.
    hr = CBaseOutputPin::Active();
    if (FAILED(hr)) {
        Trace(kPin, u"Active", u"FAILED(hr)");
        return hr;
    }
    // The embedded audio starts first.
    m_audioStarted = ActivateAudioPinsOf(m_pFilter->GetFilterGraph());
    hr = StartVideoGrab();
    if (FAILED(hr)) {
        // Undoes the steps above, so a failed start leaves no audio running and no committed
        // allocator. The exchange also empties the member.
        DeactivateAudioPins(std::exchange(m_audioStarted, {}));
        CBaseOutputPin::Inactive();
        Trace(kPin, u"Active", u"E_UNEXPECTED");
        return hr;
    }
    // Keeps the filter, and so the pin given to the SDK as user data, alive while the grab runs.
    // Inactive drops this reference.
    m_pFilter->AddRef();
    m_bGrabbing = true;
    // Raised last, so frames that arrive during the start are turned away until everything they
    // use is set.
    m_bStreaming = true;
    Trace(kPin, u"Active", u"NOERROR");
    return NOERROR;
}

HRESULT CVelmStream::Inactive() {
    CAutoLock lock(m_pFilter->pStateLock());
    HRESULT hr = S_OK;
    if (!BeginInactive(&hr))
        return hr;
    // Cleared before the waiting below, so no new callback begins work while the running one
    // drains.
    m_bStreaming = false;
    // Decommitting releases a callback waiting for a buffer.
    hr = CBaseOutputPin::Inactive();
    // Must follow the decommit: a callback blocked in GetDeliveryBuffer would otherwise never
    // leave and this wait would not end.
    m_callbacks.WaitIdle();
    if (m_bGrabbing) {
        ORVSDI_StopGrab(m_hGrabber, m_nPort);
        ORVSDI_ReleaseDMAAccess(m_hGrabber, m_nPort);
    }
    DeliverEndOfStream();
    // The audio pins are only forgotten here, not stopped.
    m_audioStarted.clear();
    // The exchange ties the release to one successful Active, so a repeated Inactive cannot drop
    // the reference twice.
    if (std::exchange(m_bGrabbing, false))
        m_pFilter->Release();
    if (FAILED(hr)) {
        Trace(kPin, u"Inactive", u"FAILED(hr)");
        return hr;
    }
    Trace(kPin, u"Inactive", u"NOERROR");
    return NOERROR;
}

void CVelmStream::SDIGrabVideoCallback(const ORVSDI_FrameInfo* pFrameInfo) {
    // Marks this callback as running until the function returns, on any path; Inactive waits on
    // the same gate.
    CallbackGate::Pass pass(m_callbacks);
    if (!AcceptFrame(*pFrameInfo, kCallback, kPin))
        return;
    const int fps = m_nFps;
    const uint64_t frames = m_nFrames;
    // Times are in 100 ns units. Frame 50 at 25 fps runs from 20000000 to 20400000. Computing the
    // start from the count, not by adding durations, keeps rounding from piling up at rates such
    // as 30.
    REFERENCE_TIME start = REFERENCE_TIME(frames * 10000000 / uint64_t(fps));
    REFERENCE_TIME stop = start + 10000000 / fps;

    IMediaSample* sample = nullptr;
    if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) {
        Trace(kPin, kCallback, u"GetDeliveryBuffer");
        return;
    }
    const ORVSDI_CameraStatus& status = m_CameraData.CameraStatus;
    if (status.Mode == CAMERA_MODE_INTERLACED &&
        (m_fill == VideoFill::UYVY || m_fill == VideoFill::RGB32)) {
        IMediaSample2* sample2 = nullptr;
        if (SUCCEEDED(
                sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)))) {
            AM_SAMPLE2_PROPERTIES props{};
            if (SUCCEEDED(sample2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)))) {
                // The properties are read first and written back whole, so only the type-specific
                // flags change.
                props.dwTypeSpecificFlags = AM_VIDEO_FLAG_FIELD1FIRST;
                sample2->SetProperties(sizeof(props), reinterpret_cast<const BYTE*>(&props));
            }
            sample2->Release();
        }
    }
    const long length = sample->GetActualDataLength();
    const int bytes = m_CameraData.PixelFormat == PIXEL_FORMAT_YCRCB_16BIT ? 2
                      : m_CameraData.PixelFormat == PIXEL_FORMAT_RGB_24BIT ? 3
                                                                           : 4;
    // Rows are padded to four bytes: 722 pixels of three bytes are 2166, rounded up to 2168.
    const long source_stride = ((long(status.Width) * bytes * 8 + 31) / 32) * 4;
    // A height of zero gives a row of 0 and avoids the division.
    const long row = status.Height ? length / status.Height : 0;
    BYTE* buffer = nullptr;
    // The input has outgrown the connection, so the frame is dropped. A 1280x720 YUY2 sample holds
    // 1843200 bytes; split over 1080 lines that is 1706 per row, below the 3840 a 1920-wide line
    // needs. The length is put back to the full format size because the next callback derives its
    // row from it.
    if (row < source_stride) {
        sample->SetActualDataLength(long(m_mt.GetSampleSize()));
        sample->Release();
        Trace(kPin, kCallback, u"SetActualDataLength");
        return;
    }
    if (FAILED(sample->GetPointer(&buffer)) || !buffer) {
        sample->Release();
        Trace(kPin, kCallback, u"!pBuffer");
        return;
    }
    Fill(*pFrameInfo, buffer, length, row);
    // No Release follows, as the sample is DeliverStamped's from here on. A failed delivery leaves
    // the counters alone, so the next frame reuses this time slot.
    if (!DeliverStamped(sample, start, stop, kCallback))
        return;
    ++m_nFrames;
    ++m_nTotalFrames;
}
