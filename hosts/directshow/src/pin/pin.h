// What the video and audio capture pins share: the push pin fed by an SDK grab thread, its
// interfaces (pin category, stream configuration, property pages), the stored type that becomes
// the only one offered, the streaming flag the grab callback tests in place of the filter lock,
// and the callback's handling of the frame statuses.
#pragma once

#include "changed_source/pin_category.h"
#include "shared/shared.h"

class CCapturePin : public CSourceStream,
                    public IKsPropertySet,
                    public IAMStreamConfig,
                    public ISpecifyPropertyPages {
public:
    // The pin's own words in its traces.
    struct Texts {
        LPCWSTR cls;              // "CVelmStream"
        LPCWSTR set_format;       // the method name SetFormat traces
        LPCWSTR reconnect_failed; // SetFormat's outcome when the reconnection failed
        LPCWSTR by_position;      // the method name GetMediaType traces
        LPCWSTR connected;        // Connect's outcome on success
    };
    CCapturePin(LPCWSTR objectName, HRESULT* phr, CSource* filter, LPCWSTR pinName,
                const Texts& texts, const GUID& page, int positions, int capsSize);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The stored type at every position while one is stored, else the native ones.
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) final;
    // Major type, subtype (GUID_NULL: any) and format type of an offered type, the format block
    // complete; sizes are not compared.
    HRESULT CheckMediaType(const CMediaType* pmt) final;
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) final;
    HRESULT FillBuffer(IMediaSample*) final { return S_OK; }

    // IKsPropertySet
    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) final { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size,
                     DWORD* returned) final {
        return ::GetCapturePinCategory(set, id, data, size, returned);
    }
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) final {
        return ::QueryCapturePinCategory(set, id, support);
    }
    // IAMStreamConfig (GetStreamCaps is the pin's own)
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) final;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) final;
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) final;
    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) final;

    bool IsStreaming() const { return m_bStreaming.load(); }

protected:
    // The type at a position whatever is stored; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT NativeMediaType(int iPosition, CMediaType* pmt) = 0;
    // The input the pin reads its types from answers (audio: its camera status).
    virtual HRESULT CheckInput() { return S_OK; }
    // Beyond the three GUIDs: what else an offered type must share with a proposed one.
    virtual bool SameFormat(const CMediaType&, const CMediaType&) const { return true; }
    // SetFormat stored `mt`: the format index and its registry value follow.
    virtual void FormatStored(const CMediaType& mt) = 0;
    // GetFormat's index of the native type, read again from the registry.
    virtual int StoredIndex() = 0;

    // The start of a grab callback: false for a frame that is not filled (not streaming, a DMA
    // status, no buffer, not connected); a format change ends the stream and reports the device
    // lost twice. `status_cls` names the pin in the status traces.
    bool AcceptFrame(const ORVSDI_FrameInfo& frame, LPCWSTR callback, LPCWSTR status_cls);
    // Stamps and delivers the sample and releases it; a refused delivery is kept by the filter.
    bool DeliverStamped(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop,
                        LPCWSTR callback);
    // Active's and Inactive's first checks; true when the pin goes on.
    bool BeginActive(HRESULT* hr);
    bool BeginInactive(HRESULT* hr);

    const Texts m_texts;
    ORVSDI_HGRABBER m_hGrabber = nullptr;
    BYTE m_nPort = 0;
    BYTE m_bFormatSet = 0;
    CMediaType m_mtSet;
    std::atomic<bool> m_bStreaming{false};
    velm_capture::CallbackGate m_callbacks;

private:
    const GUID m_page;
    const int m_positions;
    const int m_capsSize;
};
