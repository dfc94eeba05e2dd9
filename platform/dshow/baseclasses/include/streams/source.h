// CSource and CSourceStream: a filter of output pins, each filled by its own streaming thread.
//
// They live in velm::streams and are brought in under their plain names unless the module
// defines VELM_STREAMS_CHANGED_SOURCE before including streams.h: such a module derives its own
// CSource and CSourceStream from these (overriding DoBufferProcessingLoop) under the same names.
#pragma once

#include "streams/filter.h"

namespace velm::streams {

class CSourceStream;

class CSource : public CBaseFilter {
public:
    CSource(LPCWSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT* phr);
    ~CSource() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    CCritSec* pStateLock() { return &m_cStateLock; }

    // Pins add themselves when made and remove themselves when deleted.
    HRESULT AddPin(CSourceStream* pStream);
    HRESULT RemovePin(CSourceStream* pStream);
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    int FindPinNumber(IPin* iPin);

protected:
    int m_iPins = 0;
    CSourceStream** m_paStreams = nullptr;
    CCritSec m_cStateLock;
};

class CSourceStream : public CAMThread, public CBaseOutputPin {
public:
    CSourceStream(LPCWSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName);
    ~CSourceStream() override;

    enum Command { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };

    // The sample to deliver: S_OK delivers it, S_FALSE ends the stream, a failure ends it
    // with EC_ERRORABORT.
    virtual HRESULT FillBuffer(IMediaSample* pSample) = 0;
    virtual HRESULT OnThreadCreate() { return NOERROR; }
    virtual HRESULT OnThreadDestroy() { return NOERROR; }
    virtual HRESULT OnThreadStartPlay() { return NOERROR; }

    // Starts the thread (initialise, then pause) once the allocator is committed.
    HRESULT Active() override;
    // Decommits the allocator, then stops the thread and waits for it.
    HRESULT Inactive() override;

    HRESULT Init() { return HRESULT(CallWorker(CMD_INIT)); }
    HRESULT Exit() { return HRESULT(CallWorker(CMD_EXIT)); }
    using CBaseOutputPin::Run;
    HRESULT Run() { return HRESULT(CallWorker(CMD_RUN)); }
    HRESULT Pause() { return HRESULT(CallWorker(CMD_PAUSE)); }
    HRESULT Stop() { return HRESULT(CallWorker(CMD_STOP)); }

    HRESULT CheckMediaType(const CMediaType* pMediaType) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // A pin with one type overrides this one.
    virtual HRESULT GetMediaType(CMediaType* pMediaType);

    STDMETHODIMP QueryId(LPWSTR* Id) override;

protected:
    Command GetRequest() { return Command(CAMThread::GetRequest()); }
    BOOL CheckRequest(Command* pCom) {
        return CAMThread::CheckRequest(reinterpret_cast<DWORD*>(pCom));
    }

    DWORD ThreadProc() override;
    // Fills and delivers samples until a command comes; ends silently when the delivery is
    // refused.
    virtual HRESULT DoBufferProcessingLoop();

    CSource* m_pFilter;
};

} // namespace velm::streams

#ifndef VELM_STREAMS_CHANGED_SOURCE
using velm::streams::CSource;
using velm::streams::CSourceStream;
#endif
