/*
 * Runs a pin's streaming thread: it takes an empty sample, has FillBuffer fill it and delivers it,
 * until a command or a result ends the stream. Requests are looked at between samples, so a
 * FillBuffer that blocks also delays a stop. Each sample taken is released here, whatever the
 * outcome.
 */
#include "changed_source.h"

HRESULT CSourceStream::DoBufferProcessingLoop() {
    OnThreadStartPlay();
    Command com;
    do {
        while (!CheckRequest(&com)) {
            IMediaSample* pSample = nullptr;
            HRESULT hr = GetDeliveryBuffer(&pSample, nullptr, nullptr, 0);
            if (FAILED(hr)) {
                // The pause keeps the loop from spinning while no buffer can be had, yet a stop
                // request is still seen.
                Sleep(1);
                continue;
            }
            hr = FillBuffer(pSample);
            if (hr == S_OK) {
                hr = Deliver(pSample);
                pSample->Release();
                if (hr != S_OK) {
                    // The stream ends here: its feeder wakes, and downstream sees its end, so
                    // that the file is closed without waiting for this pin.
                    m_pSource->SetLastDeliverResult(hr);
                    FillBuffer(nullptr);
                    DeliverEndOfStream();
                    return S_OK;
                }
            } else if (hr == S_FALSE) {
                pSample->Release();
                DeliverEndOfStream();
                return S_OK;
            } else {
                pSample->Release();
                DeliverEndOfStream();
                m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
                return hr;
            }
        }
        if (com == CMD_RUN || com == CMD_PAUSE)
            Reply(NOERROR);
        else if (com != CMD_STOP)
            Reply(DWORD(E_UNEXPECTED));
    } while (com != CMD_STOP);
    return S_FALSE;
}
