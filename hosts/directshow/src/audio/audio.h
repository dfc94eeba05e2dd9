// The audio capture filter: one push pin fed by the SDK's port-1 grab, whose blocks a single
// process-wide callback hands to every live audio pin.
#pragma once

#include "pin/pin.h"
#include "shared/shared.h"

#include <vector>

class CVelmAudioCapture;

namespace velm_capture {
// Stereo samples in one block of the card; one sample carries one block.
inline constexpr LONG kAudioBlockSamples = 2000;
} // namespace velm_capture

class CVelmAudioStream : public CCapturePin,
                         public IVelmAudioPropertyPage,
                         public IAMBufferNegotiation {
public:
    CVelmAudioStream(HRESULT* phr, CVelmAudioCapture* pParent);
    ~CVelmAudioStream() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;
    // IVelmAudioPropertyPage
    STDMETHODIMP get_BitDepth(signed char* pVal) override;
    STDMETHODIMP put_BitDepth(signed char newVal) override;
    // IAMBufferNegotiation
    STDMETHODIMP SuggestAllocatorProperties(const ALLOCATOR_PROPERTIES*) override;
    STDMETHODIMP GetAllocatorProperties(ALLOCATOR_PROPERTIES* pprop) override;

    static void StaticAudioCallback(void* pUserData, const ORVSDI_FrameInfo* pFrameInfo);
    void SDIGrabAudioCallback(const ORVSDI_FrameInfo* pFrameInfo);

    int Fps() const { return m_nFps.load(); }
    CVelmAudioCapture* Filter() const { return m_pParent; }

protected:
    HRESULT NativeMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT CheckInput() override;
    bool SameFormat(const CMediaType& offered, const CMediaType& proposed) const override;
    void FormatStored(const CMediaType& mt) override;
    int StoredIndex() override;

private:
    friend class CVelmAudioCapture;
    HRESULT StartAudioGrab();
    void FillAndDeliver(const ORVSDI_FrameInfo& frame);

    CVelmAudioCapture* m_pParent;
    DWORD m_iAudioFormat = 0;
    ORVSDI_CameraData m_CameraData{};
    std::atomic<int> m_nFps{25};
    std::atomic<uint64_t> m_nFrames{0};  // samples delivered since Active
    std::atomic<uint64_t> m_nSamples{0}; // stereo samples in them
    WORD m_nBlockAlign = 4;              // of the connection, for the callback
};

class CVelmAudioCapture : public CSource, public IAMTimecodeReader {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CVelmAudioCapture() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IAMTimecodeReader
    STDMETHODIMP GetTCRMode(long, long* pValue) override;
    STDMETHODIMP SetTCRMode(long, long) override { return S_OK; }
    STDMETHODIMP put_VITCLine(long) override { return S_OK; }
    STDMETHODIMP get_VITCLine(long* pLine) override;
    STDMETHODIMP GetTimecode(PTIMECODE_SAMPLE pTimecodeSample) override;

    ORVSDI_HGRABBER Grabber() const { return m_hGrabber; }
    // The pin's share of the filter's state: delivery results and events.
    using CSource::NotifyEvent;

private:
    CVelmAudioCapture(LPUNKNOWN pUnk, HRESULT* phr);

    CVelmAudioStream* m_pPin = nullptr;
    ORVSDI_HGRABBER m_hGrabber = nullptr;
};

namespace velm_capture {

// Activates the audio pins of the process whose filter belongs to `graph` (before the video grab
// starts); returns those this call started streaming.
std::vector<CVelmAudioStream*> ActivateAudioPinsOf(IFilterGraph* graph);
void DeactivateAudioPins(const std::vector<CVelmAudioStream*>& pins);
// An audio grab runs in the process.
bool AudioGrabRunning();

} // namespace velm_capture
