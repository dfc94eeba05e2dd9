// The converter and RGB gain/offset interfaces over the filter's m_CSC: puts load the whole
// record on the card unless FreezeUpdate holds them back.
#include "video.h"

// Takes no lock itself: m_cscLock is not recursive and the callers already hold it.
HRESULT CVelmCapture::LoadConverter() {
    return ORVSDI_SetColorSpaceConverterParams(m_hGrabber, 0, &m_CSC) == ORVSDI_STATUS_OK ? S_OK
                                                                                          : E_FAIL;
}

STDMETHODIMP CVelmCapture::get_FreezeUpdate(LONG* pVal) {
    if (!pVal)
        return E_POINTER;
    std::lock_guard lock(m_cscLock);
    *pVal = m_bFreeze;
    return S_OK;
}

STDMETHODIMP CVelmCapture::put_FreezeUpdate(LONG newVal) {
    std::lock_guard lock(m_cscLock);
    // Only a change from non-zero to zero loads the card, so one load carries every put made while
    // frozen. Going 1 to 0 loads; 0 to 0 or 1 to 2 does not.
    const LONG old = std::exchange(m_bFreeze, newVal);
    return old != 0 && newVal == 0 ? LoadConverter() : S_OK;
}

STDMETHODIMP CVelmCapture::get_RGBOut(LONG* pVal) {
    if (!pVal)
        return E_POINTER;
    // Indexes 1 and 3 are RGB24 and RGB32 in VideoFill; the YUV formats answer 0.
    const DWORD index = m_pPin->FormatIndex();
    *pVal = index == 1 || index == 3 ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CVelmCapture::get_DefaultCSC(ColorSpaceConverter* pVal) {
    if (!pVal)
        return E_POINTER;
    // The defaults go into a local record, so m_CSC and the card stay as they are and no lock is
    // needed.
    ORVSDI_CSC d{};
    ORVSDI_GetDefaultColorSpaceConverterParams(&d, 0);
    *pVal = {d.YOff, d.CrOff, d.CbOff, d.Y1,   d.R1,   d.G1,   d.G2,
             d.B1,   d.RMin,  d.RMax,  d.GMin, d.GMax, d.BMin, d.BMax};
    return S_OK;
}

STDMETHODIMP CVelmCapture::get_DefaultRGBGainOffset(RGBGainOffset* pVal) {
    if (!pVal)
        return E_POINTER;
    ORVSDI_CSC d{};
    ORVSDI_GetDefaultColorSpaceConverterParams(&d, 0);
    *pVal = {d.RedOffset, d.GreenOffset, d.BlueOffset, d.RedGain, d.GreenGain, d.BlueGain};
    return S_OK;
}
