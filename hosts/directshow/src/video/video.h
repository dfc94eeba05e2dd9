// The video capture filter: one push pin fed by the SDK's port-0 grab thread, the timecode and
// dropped-frame interfaces, and the converter and RGB gain/offset interfaces with white balance.
#pragma once

#include "audio/audio.h"
#include "pin/pin.h"
#include "shared/shared.h"

#include <mutex>
#include <utility>
#include <vector>

// The pin is declared first but keeps a pointer to the filter.
class CVelmCapture;

// How a frame becomes the sample, by the connection's subtype (the format index 0-3).
enum class VideoFill { YUY2 = 0, RGB24 = 1, UYVY = 2, RGB32 = 3 };

// The output pin that turns SDK frames into samples. Active starts the grab, the SDK's thread then
// calls StaticVideoCallback for each frame, and Inactive stops it. The counters and format index
// are atomic because the filter's interface methods read them from other threads without the
// filter lock.
class CVelmStream : public CCapturePin {
public:
    CVelmStream(HRESULT* phr, CVelmCapture* pParent);
    ~CVelmStream() override;

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;

    // Matches the SDK's plain function pointer; pUserData is the pin itself.
    static void StaticVideoCallback(void* pUserData, const ORVSDI_FrameInfo* pFrameInfo);
    void SDIGrabVideoCallback(const ORVSDI_FrameInfo* pFrameInfo);

    // Only samples whose delivery succeeded are counted, here and in TotalFrames.
    uint64_t FramesDelivered() const { return m_nFrames.load(); }
    uint64_t TotalFrames() const { return m_nTotalFrames.load(); }
    int Fps() const { return m_nFps.load(); }
    DWORD FormatIndex() const { return m_iVideoFormat.load(); }
    // A copy of the camera data of the last grab start.
    ORVSDI_CameraData CameraData();

protected:
    HRESULT NativeMediaType(int iPosition, CMediaType* pmt) override;
    void FormatStored(const CMediaType& mt) override;
    int StoredIndex() override;

private:
    friend class CVelmCapture;
    // Called by Active under the filter lock. On failure it has already given back the DMA access,
    // so Active has only the audio and the allocator to undo.
    HRESULT StartVideoGrab();
    // Copies or decodes the frame into the sample's buffer of `length` bytes.
    void Fill(const ORVSDI_FrameInfo& frame, BYTE* out, long length, long row);

    CVelmCapture* m_pParent;
    // Same numbering as VideoFill.
    std::atomic<DWORD> m_iVideoFormat{0};
    // The callback reads this without the mutex; that holds because the streaming flag is raised
    // only after the start has filled it.
    ORVSDI_CameraData m_CameraData{};
    std::mutex m_cameraDataLock; // m_CameraData between a start and AutoWB
    // Set before the grab starts, then constant while frames arrive.
    VideoFill m_fill = VideoFill::YUY2;
    // The starting 25 gives GetTimecode a usable rate before the first grab.
    std::atomic<int> m_nFps{25};
    // Zeroed at each grab start; it is also the base of the sample times.
    std::atomic<uint64_t> m_nFrames{0};
    // Runs on over restarts, unlike m_nFrames.
    std::atomic<uint64_t> m_nTotalFrames{0};
    bool m_bGrabbing = false; // Active took the DMA access, the grab and a filter reference
    // Audio pins this pin started, kept so that a failed video start can stop them again.
    std::vector<CVelmAudioStream*> m_audioStarted;
};

// The filter object: it owns the board handle, the pin and the converter record. Timecode and
// frame counts are read from the pin, while converter puts go into m_CSC and from there to the
// card.
class CVelmCapture : public CSource,
                     public IAMTimecodeReader,
                     public IAMDroppedFrames,
                     public ISpecifyPropertyPages,
                     public IVelmStreamPropCSC,
                     public IVelmStreamPropRGBGainOffset {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CVelmCapture() override;

    // Sends the IUnknown calls to the owning object, which is why the interfaces are looked up in
    // NonDelegatingQueryInterface.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override;
    // IAMTimecodeReader
    STDMETHODIMP GetTCRMode(long, long* pValue) override;
    // Accepted and ignored, as is put_VITCLine: the matching getters answer fixed values.
    STDMETHODIMP SetTCRMode(long, long) override { return S_OK; }
    STDMETHODIMP put_VITCLine(long) override { return S_OK; }
    STDMETHODIMP get_VITCLine(long* pLine) override;
    STDMETHODIMP GetTimecode(PTIMECODE_SAMPLE pTimecodeSample) override;
    // IAMDroppedFrames
    STDMETHODIMP GetNumDropped(long* plDropped) override;
    STDMETHODIMP GetNumNotDropped(long* plNotDropped) override;
    // Only totals are kept, so there is no list of dropped frames to return.
    STDMETHODIMP GetDroppedInfo(long, long*, long*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAverageFrameSize(long* plAverageSize) override;

    // IVelmStreamPropCSC
    STDMETHODIMP get_YOff(INT* pVal) override { return Get(&ORVSDI_CSC::YOff, pVal); }
    // The field setters from here on go through Put, which stores the value as given and loads the
    // whole record unless updates are frozen. E_FAIL means the SDK refused that load.
    STDMETHODIMP put_YOff(INT v) override { return Put(&ORVSDI_CSC::YOff, v); }
    STDMETHODIMP get_CrOff(INT* pVal) override { return Get(&ORVSDI_CSC::CrOff, pVal); }
    STDMETHODIMP put_CrOff(INT v) override { return Put(&ORVSDI_CSC::CrOff, v); }
    STDMETHODIMP get_CbOff(INT* pVal) override { return Get(&ORVSDI_CSC::CbOff, pVal); }
    STDMETHODIMP put_CbOff(INT v) override { return Put(&ORVSDI_CSC::CbOff, v); }
    STDMETHODIMP get_Y1(float* pVal) override { return Get(&ORVSDI_CSC::Y1, pVal); }
    STDMETHODIMP put_Y1(float v) override { return Put(&ORVSDI_CSC::Y1, v); }
    STDMETHODIMP get_R1(float* pVal) override { return Get(&ORVSDI_CSC::R1, pVal); }
    STDMETHODIMP put_R1(float v) override { return Put(&ORVSDI_CSC::R1, v); }
    STDMETHODIMP get_G1(float* pVal) override { return Get(&ORVSDI_CSC::G1, pVal); }
    STDMETHODIMP put_G1(float v) override { return Put(&ORVSDI_CSC::G1, v); }
    STDMETHODIMP get_G2(float* pVal) override { return Get(&ORVSDI_CSC::G2, pVal); }
    STDMETHODIMP put_G2(float v) override { return Put(&ORVSDI_CSC::G2, v); }
    STDMETHODIMP get_B1(float* pVal) override { return Get(&ORVSDI_CSC::B1, pVal); }
    STDMETHODIMP put_B1(float v) override { return Put(&ORVSDI_CSC::B1, v); }
    STDMETHODIMP get_RMin(unsigned char* pVal) override { return Get(&ORVSDI_CSC::RMin, pVal); }
    STDMETHODIMP put_RMin(unsigned char v) override { return Put(&ORVSDI_CSC::RMin, v); }
    STDMETHODIMP get_RMax(unsigned char* pVal) override { return Get(&ORVSDI_CSC::RMax, pVal); }
    STDMETHODIMP put_RMax(unsigned char v) override { return Put(&ORVSDI_CSC::RMax, v); }
    STDMETHODIMP get_GMin(unsigned char* pVal) override { return Get(&ORVSDI_CSC::GMin, pVal); }
    STDMETHODIMP put_GMin(unsigned char v) override { return Put(&ORVSDI_CSC::GMin, v); }
    STDMETHODIMP get_GMax(unsigned char* pVal) override { return Get(&ORVSDI_CSC::GMax, pVal); }
    STDMETHODIMP put_GMax(unsigned char v) override { return Put(&ORVSDI_CSC::GMax, v); }
    STDMETHODIMP get_BMin(unsigned char* pVal) override { return Get(&ORVSDI_CSC::BMin, pVal); }
    STDMETHODIMP put_BMin(unsigned char v) override { return Put(&ORVSDI_CSC::BMin, v); }
    STDMETHODIMP get_BMax(unsigned char* pVal) override { return Get(&ORVSDI_CSC::BMax, pVal); }
    STDMETHODIMP put_BMax(unsigned char v) override { return Put(&ORVSDI_CSC::BMax, v); }
    STDMETHODIMP get_DefaultCSC(ColorSpaceConverter* pVal) override;
    STDMETHODIMP get_FreezeUpdate(LONG* pVal) override;
    // Set non-zero before a group of puts and zero afterwards to load them together.
    STDMETHODIMP put_FreezeUpdate(LONG newVal) override;
    STDMETHODIMP get_RGBOut(LONG* pVal) override;
    // IVelmStreamPropRGBGainOffset
    STDMETHODIMP get_RedOffset(signed char* p) override { return Get(&ORVSDI_CSC::RedOffset, p); }
    // Offsets are signed bytes, -128 to 127, with 0 as neutral.
    STDMETHODIMP put_RedOffset(signed char v) override { return Put(&ORVSDI_CSC::RedOffset, v); }
    STDMETHODIMP get_GreenOffset(signed char* p) override {
        return Get(&ORVSDI_CSC::GreenOffset, p);
    }
    STDMETHODIMP put_GreenOffset(signed char v) override {
        return Put(&ORVSDI_CSC::GreenOffset, v);
    }
    STDMETHODIMP get_BlueOffset(signed char* p) override { return Get(&ORVSDI_CSC::BlueOffset, p); }
    STDMETHODIMP put_BlueOffset(signed char v) override { return Put(&ORVSDI_CSC::BlueOffset, v); }
    STDMETHODIMP get_RedGain(float* p) override { return Get(&ORVSDI_CSC::RedGain, p); }
    // A gain of 1.0 is neutral.
    STDMETHODIMP put_RedGain(float v) override { return Put(&ORVSDI_CSC::RedGain, v); }
    STDMETHODIMP get_GreenGain(float* p) override { return Get(&ORVSDI_CSC::GreenGain, p); }
    STDMETHODIMP put_GreenGain(float v) override { return Put(&ORVSDI_CSC::GreenGain, v); }
    STDMETHODIMP get_BlueGain(float* p) override { return Get(&ORVSDI_CSC::BlueGain, p); }
    STDMETHODIMP put_BlueGain(float v) override { return Put(&ORVSDI_CSC::BlueGain, v); }
    // Reports gains without applying them; the caller puts them. Means of red 100, green 120 and
    // blue 80 give gains 1.2, 1.0 and 1.5. A mean of zero gives no finite quotient, so its gain
    // stays 1.0.
    STDMETHODIMP AutoWB(unsigned char* RedVal, unsigned char* GreenVal, unsigned char* BlueVal,
                        float* RedGain, float* GreenGain, float* BlueGain) override;
    STDMETHODIMP get_DefaultRGBGainOffset(RGBGainOffset* pVal) override;

    ORVSDI_HGRABBER Grabber() const { return m_hGrabber; }

private:
    // Private, so outside code has to create the filter on the heap through CreateInstance.
    CVelmCapture(LPUNKNOWN pUnk, HRESULT* phr);

    // T is deduced from both the field and the pointer, so a getter whose type differs from the
    // record's field does not compile.
    template <class T> HRESULT Get(T ORVSDI_CSC::*field, T* pVal) {
        if (!pVal)
            return E_POINTER;
        std::lock_guard lock(m_cscLock);
        *pVal = m_CSC.*field;
        return S_OK;
    }
    template <class T> HRESULT Put(T ORVSDI_CSC::*field, T value) {
        // Held through the load as well, so two concurrent puts cannot reach the card in the wrong
        // order.
        std::lock_guard lock(m_cscLock);
        m_CSC.*field = value;
        return m_bFreeze ? S_OK : LoadConverter();
    }
    // m_CSC onto the card (under m_cscLock): E_FAIL when the SDK refuses it.
    HRESULT LoadConverter();

    // Owned, and deleted by the destructor.
    CVelmStream* m_pPin = nullptr;
    // Stays null when no board was chosen.
    ORVSDI_HGRABBER m_hGrabber = nullptr;
    // Guards m_CSC and m_bFreeze. AutoWB holds it for the whole measurement, so no put can disturb
    // the neutral converter meanwhile.
    std::mutex m_cscLock;
    // The wanted settings; the card can lag behind them while updates are frozen.
    ORVSDI_CSC m_CSC{};
    // Keeps the exact value put, so the getter returns it unchanged; any non-zero value freezes.
    LONG m_bFreeze = 0;
};
