// CBaseFilter and its pins: connection, media-type agreement, allocators and state changes.
#pragma once

#include "streams/allocator.h"
#include "streams/sync.h"

#include <string>

// Gives a filter its state, clock and graph links, and gives its pins connection, type agreement
// and streaming. Connecting starts at one pin, settles a media type with the other, then lets the
// output pin choose an allocator and inform the input pin of it. Samples then run from
// GetDeliveryBuffer through Deliver into the next filter's Receive, while flushes and state
// changes arrive from other threads. Pause from stopped calls Active on connected pins and Stop
// calls Inactive, so buffers are committed before data flows. Filter and pins work under locks
// that are passed in as pointers.
class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter {
public:
    CBaseFilter(LPCWSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid,
                HRESULT* phr = nullptr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetClassID(CLSID* pClsID) override;
    // From stopped: each connected pin's Active, under the filter lock, before the state changes.
    STDMETHODIMP Pause() override;
    // Each connected pin's Inactive under the filter lock, then the state changes.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    virtual int GetPinCount() = 0;
    // Valid positions run from 0 to GetPinCount() - 1, so a count of 2 means pins 0 and 1. The
    // result is a plain pointer to a pin that shares the filter's lifetime.
    virtual CBasePin* GetPin(int n) = 0;

    BOOL IsActive();
    BOOL IsStopped();
    // Handed out without AddRef, and null outside a graph. A caller that keeps it must take its
    // own reference.
    IFilterGraph* GetFilterGraph() const { return m_pGraph; }
    // Through the graph's event sink; E_NOTIMPL outside a graph.
    HRESULT NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);
    // Asks the graph to reconnect the pin (IFilterGraph2::ReconnectEx when it has a type).
    HRESULT ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt);
    LONG GetPinVersion() const { return m_PinVersion; }
    // An enumerator that remembered version 1 can tell from a 2 that its pin list is stale, so a
    // filter that adds or removes pins has to call this.
    void IncrementPinVersion() { ++m_PinVersion; }

protected:
    std::atomic<FILTER_STATE> m_State{State_Stopped}; // read by streaming threads
    IReferenceClock* m_pClock = nullptr;
    // The clock time at which stream time is zero, in 100 ns units. A sample stamped 2 s is due
    // when the clock reads m_tStart + 20,000,000.
    REFERENCE_TIME m_tStart = 0;
    CLSID m_clsid;
    // Not owned. When it points to a member of a derived filter, that lock is constructed after
    // this base and destroyed before it, so neither the base constructor nor the base destructor
    // may take it.
    CCritSec* m_pLock;
    std::u16string m_name;
    IFilterGraph* m_pGraph = nullptr;   // not counted: the graph holds the filter
    IMediaEventSink* m_pSink = nullptr; // likewise
    std::atomic<LONG> m_PinVersion{1};
};

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    CBasePin(LPCWSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
             LPCWSTR pName, PIN_DIRECTION dir);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // A pin lives as long as its filter.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    // Accepts the call and passes nothing on. An input pin whose filter has an output must
    // override it, as CTransformInputPin does, or the end of the stream stops here.
    STDMETHODIMP EndOfStream() override { return S_OK; }
    STDMETHODIMP BeginFlush() override = 0;
    STDMETHODIMP EndFlush() override = 0;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    BOOL IsConnected() const { return m_Connected != nullptr; }
    // The pointer carries no reference of its own, so it is good only while the connection lasts.
    // AddRef it before using it beyond the lock.
    IPin* GetConnected() const { return m_Connected; }
    BOOL IsStopped() const { return m_pFilter->IsStopped(); }
    LPCWSTR Name() const { return m_name.c_str(); }
    const CMediaType& CurrentMediaType() const { return m_mt; }

    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    // VFW_S_NO_MORE_ITEMS past the last position.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    virtual HRESULT CheckConnect(IPin* pPin);
    virtual HRESULT BreakConnect() { return S_OK; }
    virtual HRESULT CompleteConnect(IPin*) { return S_OK; }
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }
    virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }
    LONG GetMediaTypeVersion() const { return m_TypeVersion; }

protected:
    // The receiving pin's types first, then this pin's positions (the other way round with
    // m_bTryMyTypesFirst); a complete pmt is tried alone.
    virtual HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);
    HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
    // Walks an enumerator, with pmt as an optional filter: a partial type naming only a video
    // major type rules out audio entries. AttemptConnection deals with a single candidate.
    HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    HRESULT DisconnectInternal();

    std::u16string m_name;
    IPin* m_Connected = nullptr; // counted
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;
    std::atomic<bool> m_bRunTimeError{false}; // read by streaming threads
    bool m_bCanReconnectWhenActive = false;
    bool m_bTryMyTypesFirst = false;
    CBaseFilter* m_pFilter;
    IQualityControl* m_pQSink = nullptr;
    LONG m_TypeVersion = 1;
    CMediaType m_mt;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0;
    // 1.0 is normal speed. At 2.0, ten seconds of the segment play in five.
    double m_dRate = 1.0;
};

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(LPCWSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                   LPCWSTR pName);
    ~CBaseOutputPin() override;

    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;

    // The input pin's allocator, else one of ours; sized by DecideBufferSize.
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** pAlloc);
    // Implementations set count and size on pAlloc, starting from the input pin's request.
    // CMemAllocator refuses an alignment of 0, so a request that leaves it at 0 must be raised to
    // at least 1 before SetProperties.
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc,
                                     ALLOCATOR_PROPERTIES* ppropInputRequest) = 0;
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);
    // On success the caller holds a reference and must release it after delivery. With two buffers
    // in the allocator, two samples never released leave a third call waiting until Decommit.
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags);
    virtual HRESULT Deliver(IMediaSample* pSample);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // Commits the allocator; Inactive decommits it, which releases a GetDeliveryBuffer waiting.
    HRESULT Active() override;
    // A pin with its own thread must call this before waiting for that thread, which may be
    // blocked in GetDeliveryBuffer and would otherwise never finish.
    HRESULT Inactive() override;

    // These three calls travel downstream and are made on input pins. An output pin sends them on
    // through the Deliver methods instead, so receiving one here is an error.
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

protected:
    IMemAllocator* m_pAllocator = nullptr;
    IMemInputPin* m_pInputPin = nullptr;
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(LPCWSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                  LPCWSTR pName);
    ~CBaseInputPin() override;

    // Repeated because IMemInputPin brings in another IUnknown, whose methods the declaration in
    // CBasePin does not override.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    // Reports the upstream pin's final choice, which need not be the allocator GetAllocator
    // offered.
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // Checks the streaming state; derived pins call it first.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                                 long* nSamplesProcessed) override;
    // S_OK means that Receive may block, the cautious answer for callers that must not wait. A pin
    // that never blocks can override it with S_FALSE.
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    HRESULT BreakConnect() override;
    HRESULT Inactive() override;
    // VFW_E_NOT_CONNECTED, VFW_E_WRONG_STATE when stopped, S_FALSE while flushing.
    virtual HRESULT CheckStreaming();
    // CheckStreaming reports flushing as S_FALSE, which SUCCEEDED accepts, so callers must compare
    // its result with S_OK before using a sample.
    BOOL IsFlushing() const { return m_bFlushing; }
    BOOL IsReadOnly() const { return m_bReadOnly; }

protected:
    IMemAllocator* m_pAllocator = nullptr;
    // When TRUE, samples must not be changed in place, since the upstream filter may still rely on
    // their contents.
    BOOL m_bReadOnly = FALSE;
    // Atomic because a flush arrives on a different thread from the one delivering samples.
    std::atomic<bool> m_bFlushing{false};
};
