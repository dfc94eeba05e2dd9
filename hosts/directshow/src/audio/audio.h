// The audio capture filter: one push pin fed by the SDK's port-1 grab, whose blocks a single
// process-wide callback hands to every live audio pin.
#pragma once

#include "shared/shared.h"

#include <vector>

class CVelmAudioCapture;

namespace velm_capture {
// Stereo samples in one block of the card; one sample carries one block.
inline constexpr LONG kAudioBlockSamples = 2000;
} // namespace velm_capture

class CVelmAudioStream : public CSourceStream,
                         public IKsPropertySet,
                         public IAMStreamConfig,
                         public ISpecifyPropertyPages,
                         public IVelmAudioPropertyPage,
                         public IAMBufferNegotiation {
public:
    CVelmAudioStream(HRESULT* phr, CVelmAudioCapture* pParent);
    ~CVelmAudioStream() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT FillBuffer(IMediaSample*) override { return S_OK; }

    // IKsPropertySet
    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size,
                     DWORD* returned) override {
        return velm_capture::GetCapturePinCategory(set, id, data, size, returned);
    }
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
        return velm_capture::QueryCapturePinCategory(set, id, support);
    }
    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;
    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override;
    // IVelmAudioPropertyPage
    STDMETHODIMP get_BitDepth(signed char* pVal) override;
    STDMETHODIMP put_BitDepth(signed char newVal) override;
    // IAMBufferNegotiation
    STDMETHODIMP SuggestAllocatorProperties(const ALLOCATOR_PROPERTIES*) override;
    STDMETHODIMP GetAllocatorProperties(ALLOCATOR_PROPERTIES* pprop) override;

    static void StaticAudioCallback(void* pUserData, const ORVSDI_FrameInfo* pFrameInfo);
    void SDIGrabAudioCallback(const ORVSDI_FrameInfo* pFrameInfo);

    bool IsStreaming() const { return m_bStreaming.load(); }
    int Fps() const { return m_nFps.load(); }
    CVelmAudioCapture* Filter() const { return m_pParent; }

private:
    friend class CVelmAudioCapture;
    // The type at a position, whatever SetFormat stored.
    HRESULT NativeMediaType(int iPosition, CMediaType* pmt);
    HRESULT StartAudioGrab();
    void FillAndDeliver(const ORVSDI_FrameInfo& frame);

    CVelmAudioCapture* m_pParent;
    ORVSDI_HGRABBER m_hGrabber = nullptr;
    BYTE m_nPort = 1;
    DWORD m_iAudioFormat = 0;
    BYTE m_bFormatSet = 0;
    CMediaType m_mtSet;
    ORVSDI_CameraData m_CameraData{};
    std::atomic<int> m_nFps{25};
    std::atomic<uint64_t> m_nFrames{0};  // samples delivered since Active
    std::atomic<uint64_t> m_nSamples{0}; // stereo samples in them
    WORD m_nBlockAlign = 4;              // of the connection, for the callback
    std::atomic<bool> m_bStreaming{false};
    velm_capture::CallbackGate m_callbacks;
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
