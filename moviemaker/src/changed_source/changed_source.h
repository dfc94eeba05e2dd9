// CSource and CSourceStream as the system's source filters use them: the filter keeps the last
// refused delivery of its pins, and a refused delivery wakes whoever feeds the pin (FillBuffer
// with no sample) and ends the stream downstream instead of stopping silently. A unit that
// includes this header gets these classes under the plain names.
#pragma once

#define VELM_STREAMS_CHANGED_SOURCE
#include <streams.h>

#include <atomic>

class CSource : public velm::streams::CSource {
public:
    CSource(LPCWSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT* phr)
        : velm::streams::CSource(pName, lpunk, clsid, phr) {}

    void SetLastDeliverResult(HRESULT hr) { m_hrLastDeliver.store(hr); }
    HRESULT TakeLastDeliverResult() { return m_hrLastDeliver.exchange(S_OK); }

protected:
    std::atomic<HRESULT> m_hrLastDeliver{S_OK};
};

class CSourceStream : public velm::streams::CSourceStream {
public:
    CSourceStream(LPCWSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName)
        : velm::streams::CSourceStream(pObjectName, phr, pms, pName), m_pSource(pms) {}

protected:
    // A pin run by this loop must accept FillBuffer(nullptr): it wakes the pin's feeder.
    HRESULT DoBufferProcessingLoop() override;

    CSource* m_pSource;
};
