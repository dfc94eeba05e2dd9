// CTransformFilter: one input pin, one output pin, one output sample per input sample.
#pragma once

#include "streams/filter.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
public:
    CTransformInputPin(LPCWSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                       LPCWSTR pName);

    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // The filter's CheckInputType and, with the output connected, CheckTransform.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // Also VFW_E_NOT_CONNECTED while the output is unconnected.
    HRESULT CheckStreaming() override;

    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

protected:
    CTransformFilter* m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin {
public:
    CTransformOutputPin(LPCWSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                        LPCWSTR pName);

    // The input must be connected first.
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // The filter's types, offered once the input is connected.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

protected:
    CTransformFilter* m_pTransformFilter;
};

class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(LPCWSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);
    ~CTransformFilter() override;

    int GetPinCount() override { return 2; }
    // 0 the input, 1 the output; made on first use through NewInputPin and NewOutputPin.
    CBasePin* GetPin(int n) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;

    // Inactivates the input, then under the receive lock the output; StopStreaming.
    STDMETHODIMP Stop() override;
    // From stopped with both pins connected: StartStreaming, then the pins' Active. With a pin
    // unconnected the output ends its stream at once.
    STDMETHODIMP Pause() override;

    // What a derived filter provides. Transform answers S_FALSE to drop the sample.
    virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);
    virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
    virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) = 0;
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) = 0;

    virtual HRESULT StartStreaming() { return NOERROR; }
    virtual HRESULT StopStreaming() { return NOERROR; }
    virtual HRESULT CheckConnect(PIN_DIRECTION, IPin*) { return NOERROR; }
    virtual HRESULT BreakConnect(PIN_DIRECTION) { return NOERROR; }
    virtual HRESULT CompleteConnect(PIN_DIRECTION, IPin*) { return NOERROR; }
    virtual HRESULT SetMediaType(PIN_DIRECTION, const CMediaType*) { return NOERROR; }

    // Called by the input pin under the receive lock once the sample passed CheckStreaming.
    virtual HRESULT Receive(IMediaSample* pSample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

protected:
    virtual CTransformInputPin* NewInputPin(HRESULT* phr);
    virtual CTransformOutputPin* NewOutputPin(HRESULT* phr);
    // An output buffer with the input's times, sync point, discontinuity and preroll.
    HRESULT InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample);

    bool m_bEOSDelivered = false;
    bool m_bSampleSkipped = false;
    CCritSec m_csFilter;  // state and connections; the pins' lock
    CCritSec m_csReceive; // one sample, end of stream or flush at a time
    CTransformInputPin* m_pInput = nullptr;
    CTransformOutputPin* m_pOutput = nullptr;

    friend class CTransformInputPin;
    friend class CTransformOutputPin;
};
