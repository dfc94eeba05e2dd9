// The AVI multiplexer: one input pin per stream (always one free input more), one output that
// writes the file into the file writer's stream. The header is written at Pause, the trailer
// when every input has ended, at Stop, or when the file writer asks before it closes; a trailer
// that cannot be written is reported to the graph as EC_ERRORABORT.
#pragma once

#include "avi_mux_output.h"
#include "file_writer_feed.h"

#include <streams.h>

#include <memory>
#include <vector>

namespace velm::dshow {

class AviMux;

class AviMuxInput : public CBaseInputPin {
public:
    AviMuxInput(AviMux* mux, CCritSec* lock, HRESULT* phr, LPCWSTR name);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;

private:
    friend class AviMux;
    AviMux* mux_;
    uint64_t connected_at_ = 0; // order of connection, 0 while unconnected
    size_t stream_ = 0;         // index in the file while streaming
    bool ended_ = false;
};

class AviMuxOutput : public CBasePin, public IFileWriterFeed {
public:
    AviMuxOutput(AviMux* mux, CCritSec* lock, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    // The input must take the file as a stream.
    HRESULT CheckConnect(IPin* pPin) override;
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

    STDMETHODIMP FinishFile() override;

private:
    AviMux* mux_;
};

class AviMux : public CBaseFilter, public IConfigAviMux, public IConfigInterleaving {
public:
    explicit AviMux(HRESULT* phr);
    ~AviMux() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The output, the connected inputs and the first free input.
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    // IConfigAviMux and IConfigInterleaving: kept and reported; packets are never held back.
    STDMETHODIMP SetMasterStream(LONG iStream) override;
    STDMETHODIMP GetMasterStream(LONG* pStream) override;
    STDMETHODIMP SetOutputCompatibilityIndex(BOOL fOldIndex) override;
    STDMETHODIMP GetOutputCompatibilityIndex(BOOL* pfOldIndex) override;
    STDMETHODIMP put_Mode(InterleavingMode mode) override;
    STDMETHODIMP get_Mode(InterleavingMode* pMode) override;
    STDMETHODIMP put_Interleaving(const REFERENCE_TIME* prtInterleave,
                                  const REFERENCE_TIME* prtPreroll) override;
    STDMETHODIMP get_Interleaving(REFERENCE_TIME* prtInterleave,
                                  REFERENCE_TIME* prtPreroll) override;

private:
    friend class AviMuxInput;
    friend class AviMuxOutput;
    std::vector<AviMuxInput*> visible_inputs();
    void input_connected(AviMuxInput* pin);
    HRESULT start_file();
    // Finishes the file once every connected input has ended.
    void input_ended(AviMuxInput* pin);
    // The trailer and index, once; the graph hears EC_ERRORABORT with the write's HRESULT when
    // they could not be written, however the file came to be finished.
    HRESULT finish_file();

    CCritSec lock_;
    AviMuxOutput output_pin_;
    std::vector<std::unique_ptr<AviMuxInput>> inputs_;
    uint64_t connections_ = 0;
    AviOutput file_;
    LONG master_stream_ = -1;
    BOOL compatibility_index_ = TRUE;
    InterleavingMode mode_ = INTERLEAVE_CAPTURE;
    REFERENCE_TIME interleave_ = 10'000'000;
    REFERENCE_TIME preroll_ = 0;
};

} // namespace velm::dshow
