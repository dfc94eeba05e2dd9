/*
 * Gathers the samples of several input pins into one AVI file, which goes into the IStream of the
 * filter connected to the output pin. Pause out of the stopped state numbers the connected inputs
 * in the order they connected and has file_ write the header; from then on Receive passes samples
 * to file_ under that number. The end of the last input, Stop and FinishFile all go through
 * finish_file, so the trailer is written once. lock_ guards the pin list and the settings, while
 * file_ has its own lock, so Receive writes without taking lock_.
 */
#include "avi_mux.h"

#include "classes.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace velm::dshow {

AviMuxInput::AviMuxInput(AviMux* mux, CCritSec* lock, HRESULT* phr, LPCWSTR name)
    : CBaseInputPin(u"AviMuxInput", mux, lock, phr, name), mux_(mux) {}

HRESULT AviMuxInput::CheckMediaType(const CMediaType* pmt) {
    AviStreamInfo info;
    return describe_stream(*pmt, &info);
}

HRESULT AviMuxInput::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    if (SUCCEEDED(hr))
        mux_->input_connected(this);
    return hr;
}

STDMETHODIMP AviMuxInput::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    BYTE* data = nullptr;
    hr = pSample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    REFERENCE_TIME start = 0, stop = 0;
    // GetTime also succeeds for a sample with a start but no stop time, which is enough because
    // only the start is passed on.
    const bool has_time = SUCCEEDED(pSample->GetTime(&start, &stop));
    return mux_->file_.write(stream_, data, pSample->GetActualDataLength(), start, has_time,
                             pSample->IsSyncPoint() == S_OK);
}

STDMETHODIMP AviMuxInput::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    mux_->input_ended(this);
    return S_OK;
}

AviMuxOutput::AviMuxOutput(AviMux* mux, CCritSec* lock, HRESULT* phr)
    : CBasePin(u"AviMuxOutput", mux, lock, phr, u"AVI Out", PINDIR_OUTPUT), mux_(mux) {}

STDMETHODIMP AviMuxOutput::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IFileWriterFeed)
        return GetInterface(static_cast<IFileWriterFeed*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT AviMuxOutput::CheckMediaType(const CMediaType* pmt) {
    return *pmt->Type() == MEDIATYPE_Stream && *pmt->Subtype() == MEDIASUBTYPE_Avi ? S_OK : S_FALSE;
}

HRESULT AviMuxOutput::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Stream);
    pmt->SetSubtype(&MEDIASUBTYPE_Avi);
    pmt->SetFormatType(&FORMAT_None);
    return S_OK;
}

HRESULT AviMuxOutput::CheckConnect(IPin* pPin) {
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
        return hr;
    velm::com::ComPtr<IStream> stream;
    // start_file needs this same interface for the header, so a peer without it is turned down
    // while connecting and not first at Pause.
    return FAILED(pPin->QueryInterface(IID_IStream, stream.put_void())) ? VFW_E_NO_TRANSPORT : S_OK;
}

STDMETHODIMP AviMuxOutput::FinishFile() {
    return mux_->finish_file();
}

AviMux::AviMux(HRESULT* phr)
    : CBaseFilter(u"AVI Mux", nullptr, &lock_, CLSID_AviDest, phr), output_pin_(this, &lock_, phr) {
    inputs_.push_back(std::make_unique<AviMuxInput>(this, &lock_, phr, u"Input 01"));
}

AviMux::~AviMux() = default;

STDMETHODIMP AviMux::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IConfigAviMux)
        return GetInterface(static_cast<IConfigAviMux*>(this), ppv);
    if (riid == IID_IConfigInterleaving)
        return GetInterface(static_cast<IConfigInterleaving*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

std::vector<AviMuxInput*> AviMux::visible_inputs() {
    CAutoLock lock(&lock_);
    std::vector<AviMuxInput*> visible;
    bool free_shown = false;
    for (auto& pin : inputs_) {
        // Every connected input is listed, but just the first free one. With 01 connected, 02
        // free, 03 connected and 04 free the list is 01, 02, 03: once 02 has set free_shown, 04 is
        // passed over.
        if (pin->IsConnected() || !free_shown)
            visible.push_back(pin.get());
        free_shown = free_shown || !pin->IsConnected();
    }
    return visible;
}

int AviMux::GetPinCount() {
    return 1 + int(visible_inputs().size());
}

CBasePin* AviMux::GetPin(int n) {
    if (n == 0)
        return &output_pin_;
    const auto inputs = visible_inputs();
    return n > 0 && size_t(n) <= inputs.size() ? inputs[size_t(n - 1)] : nullptr;
}

void AviMux::input_connected(AviMuxInput* pin) {
    CAutoLock lock(&lock_);
    // The counter only grows, so an input that disconnects and connects again becomes a later
    // stream than those that stayed connected.
    pin->connected_at_ = ++connections_;
    const bool free_left = std::any_of(inputs_.begin(), inputs_.end(), [&](const auto& p) {
        return p.get() != pin && !p->IsConnected();
    });
    if (!free_left) {
        char number[24];
        std::snprintf(number, sizeof number, "%02zu", inputs_.size() + 1);
        std::u16string name = u"Input ";
        for (const char* digit = number; *digit; ++digit)
            name += char16_t(*digit);
        HRESULT hr = S_OK;
        // Pins are added but not removed, and each has its own allocation, so raw pointers from
        // visible_inputs stay valid when the vector grows. With one pin in the list, the new one
        // is named Input 02.
        inputs_.push_back(std::make_unique<AviMuxInput>(this, &lock_, &hr, name.c_str()));
    }
    IncrementPinVersion();
}

HRESULT AviMux::start_file() {
    IPin* writer = output_pin_.GetConnected();
    if (!writer)
        return VFW_E_NOT_CONNECTED;
    velm::com::ComPtr<IStream> stream;
    HRESULT hr = writer->QueryInterface(IID_IStream, stream.put_void());
    if (FAILED(hr))
        return hr;
    std::vector<AviMuxInput*> connected;
    for (auto& pin : inputs_)
        if (pin->IsConnected())
            connected.push_back(pin.get());
    if (connected.empty())
        return VFW_E_NOT_CONNECTED;
    std::sort(connected.begin(), connected.end(),
              [](auto* a, auto* b) { return a->connected_at_ < b->connected_at_; });
    std::vector<const AM_MEDIA_TYPE*> types;
    for (AviMuxInput* pin : connected) {
        // The size before the push is the position this type is about to take, so stream_ matches
        // the index of the stream in file_.
        pin->stream_ = types.size();
        pin->ended_ = false;
        types.push_back(&pin->CurrentMediaType());
    }
    return file_.begin(stream.get(), types);
}

void AviMux::input_ended(AviMuxInput* pin) {
    {
        CAutoLock lock(&lock_);
        // Marking and checking under one lock means that when two inputs end together, just the
        // later one finds all of them ended. The lock is dropped before the trailer is written and
        // the writer is told.
        pin->ended_ = true;
        for (auto& p : inputs_)
            if (p->IsConnected() && !p->ended_)
                return;
    }
    if (FAILED(finish_file()))
        return;
    if (IPin* writer = output_pin_.GetConnected())
        writer->EndOfStream();
}

HRESULT AviMux::finish_file() {
    bool written_now = false;
    const HRESULT hr = file_.finish(&written_now);
    // Several paths can finish the same file; written_now is true just for the call that wrote the
    // trailer, so the graph hears of a failure once.
    if (written_now && FAILED(hr))
        NotifyEvent(EC_ERRORABORT, hr, 0);
    return hr;
}

STDMETHODIMP AviMux::Pause() {
    CAutoLock lock(&lock_);
    // Pausing a running filter goes on with the open file. A failed start returns before the base
    // class changes state, so the filter stays stopped.
    if (IsStopped()) {
        HRESULT hr = start_file();
        if (FAILED(hr))
            return hr;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP AviMux::Stop() {
    CAutoLock lock(&lock_);
    // Writes nothing if the file is already finished. A failed trailer does not keep the filter
    // from stopping; the event carries the error.
    finish_file();
    return CBaseFilter::Stop();
}

STDMETHODIMP AviMux::SetMasterStream(LONG iStream) {
    CAutoLock lock(&lock_);
    master_stream_ = iStream;
    return S_OK;
}

STDMETHODIMP AviMux::GetMasterStream(LONG* pStream) {
    if (!pStream)
        return E_POINTER;
    CAutoLock lock(&lock_);
    *pStream = master_stream_;
    return S_OK;
}

STDMETHODIMP AviMux::SetOutputCompatibilityIndex(BOOL fOldIndex) {
    CAutoLock lock(&lock_);
    compatibility_index_ = fOldIndex;
    return S_OK;
}

STDMETHODIMP AviMux::GetOutputCompatibilityIndex(BOOL* pfOldIndex) {
    if (!pfOldIndex)
        return E_POINTER;
    CAutoLock lock(&lock_);
    *pfOldIndex = compatibility_index_;
    return S_OK;
}

STDMETHODIMP AviMux::put_Mode(InterleavingMode mode) {
    if (mode < INTERLEAVE_NONE || mode > INTERLEAVE_NONE_BUFFERED)
        return E_INVALIDARG;
    CAutoLock lock(&lock_);
    mode_ = mode;
    return S_OK;
}

STDMETHODIMP AviMux::get_Mode(InterleavingMode* pMode) {
    if (!pMode)
        return E_POINTER;
    CAutoLock lock(&lock_);
    *pMode = mode_;
    return S_OK;
}

STDMETHODIMP AviMux::put_Interleaving(const REFERENCE_TIME* prtInterleave,
                                      const REFERENCE_TIME* prtPreroll) {
    CAutoLock lock(&lock_);
    // A null pointer leaves that value as it was, so either can be set alone.
    if (prtInterleave)
        interleave_ = *prtInterleave;
    if (prtPreroll)
        preroll_ = *prtPreroll;
    return S_OK;
}

STDMETHODIMP AviMux::get_Interleaving(REFERENCE_TIME* prtInterleave, REFERENCE_TIME* prtPreroll) {
    if (!prtInterleave || !prtPreroll)
        return E_POINTER;
    CAutoLock lock(&lock_);
    *prtInterleave = interleave_;
    *prtPreroll = preroll_;
    return S_OK;
}

IUnknown* make_avi_mux() {
    HRESULT hr = S_OK;
    auto* mux = new AviMux(&hr);
    // The object starts with a count of zero; this adds the reference the caller receives.
    mux->NonDelegatingAddRef();
    return mux->GetOwner();
}

} // namespace velm::dshow
