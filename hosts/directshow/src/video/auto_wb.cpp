// White balance: one frame snapped through a neutral converter, decoded to BGR, and the gains
// that bring each channel's mean to the largest one. The card's converter is restored from
// m_CSC whatever happens.
#include "video.h"

#include <ippi.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Committed read-write memory, released at scope end.
class VirtualBuffer {
public:
    explicit VirtualBuffer(size_t bytes)
        : p_(static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_READWRITE))) {}
    ~VirtualBuffer() {
        if (p_)
            VirtualFree(p_, 0, MEM_RELEASE);
    }
    VirtualBuffer(const VirtualBuffer&) = delete;
    VirtualBuffer& operator=(const VirtualBuffer&) = delete;
    BYTE* get() const { return p_; }

private:
    BYTE* p_;
};

float GainOf(double largest, double mean) {
    const float gain = float(largest / mean);
    return std::isfinite(gain) && gain != 0.0f ? gain : 1.0f;
}

struct Means {
    double blue = 0, green = 0, red = 0;
};

// Snaps one frame and decodes it to BGR; false when either fails.
bool SnapMeans(ORVSDI_HGRABBER grabber, ORVSDI_CameraData data, Means& means) {
    const bool took = ORVSDI_GetDMAAccess(grabber, 0) == ORVSDI_STATUS_OK;
    DWORD size = 0;
    ORVSDI_SnapFrames(grabber, 0, &data, nullptr, 0, &size);
    bool snapped = false;
    std::unique_ptr<VirtualBuffer> raw;
    if (size != 0) {
        raw = std::make_unique<VirtualBuffer>(size);
        snapped = raw->get() &&
                  ORVSDI_SnapFrames(grabber, 0, &data, raw->get(), size, &size) == ORVSDI_STATUS_OK;
    }
    if (took)
        ORVSDI_ReleaseDMAAccess(grabber, 0);
    if (!snapped)
        return false;
    // The size the snap wrote back, not the pin's format: the input may have changed.
    const int width = data.CameraStatus.Width, height = data.CameraStatus.Height;
    INT stride = 0;
    ORVSDI_Decode(&data, nullptr, nullptr, &stride, PIXEL_FORMAT_RGB_24BIT, nullptr, nullptr);
    if (width <= 0 || height <= 0 || stride <= 0)
        return false;
    VirtualBuffer bgr(size_t(height) * size_t(stride));
    if (!bgr.get() || ORVSDI_Decode(&data, raw->get(), bgr.get(), &stride, PIXEL_FORMAT_RGB_24BIT,
                                    nullptr, nullptr) != ORVSDI_STATUS_OK)
        return false;
    Ipp64f mean[3] = {};
    if (ippiMean_8u_C3R(bgr.get(), stride, IppiSize{width, height}, mean) != ippStsNoErr)
        return false;
    means = {mean[0], mean[1], mean[2]};
    return true;
}

} // namespace

STDMETHODIMP CVelmCapture::AutoWB(unsigned char* RedVal, unsigned char* GreenVal,
                                  unsigned char* BlueVal, float* RedGain, float* GreenGain,
                                  float* BlueGain) {
    if (!RedVal || !GreenVal || !BlueVal || !RedGain || !GreenGain || !BlueGain)
        return E_POINTER;
    std::lock_guard lock(m_cscLock);
    ORVSDI_CSC neutral = m_CSC;
    neutral.RedOffset = neutral.GreenOffset = neutral.BlueOffset = 0;
    neutral.RedGain = neutral.GreenGain = neutral.BlueGain = 1.0f;
    ORVSDI_SetColorSpaceConverterParams(m_hGrabber, 0, &neutral);
    Means means;
    const bool measured = SnapMeans(m_hGrabber, m_pPin->CameraData(), means);
    LoadConverter();
    if (!measured)
        return E_FAIL;
    const double largest = std::max({means.red, means.green, means.blue});
    *RedGain = GainOf(largest, means.red);
    *GreenGain = GainOf(largest, means.green);
    *BlueGain = GainOf(largest, means.blue);
    *RedVal = BYTE(means.red);
    *GreenVal = BYTE(means.green);
    *BlueVal = BYTE(means.blue);
    return S_OK;
}
