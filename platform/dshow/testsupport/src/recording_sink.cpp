/*
 * Ends a DirectShow graph with a filter that records what reaches it. The streaming thread enters
 * through the pin, which hands samples and end of stream to the sink; other threads set the gate
 * or a planned answer and block in the wait functions. lock_ guards that shared state and changed_
 * signals changes to it, while filter_lock_ covers the connection. Close the gate or plan an
 * answer before the samples concerned arrive.
 */
#include "velm/dshow/testing/recording_sink.h"

#include <chrono>

namespace velm::dshow::testing {

uint64_t fnv1a(const uint8_t* data, size_t length) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < length; ++i)
        h = (h ^ data[i]) * 0x100000001b3ull;
    return h;
}

RecordingPin::RecordingPin(RecordingSink* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(u"RecordingPin", filter, lock, phr, u"In"), sink_(filter) {}

// Only major type and subtype are compared, so formats that differ just in their format block pass
// alike.
HRESULT RecordingPin::CheckMediaType(const CMediaType* pmt) {
    if (sink_->accepted_.empty())
        return S_OK;
    for (const CMediaType& mt : sink_->accepted_)
        if (*mt.Type() == *pmt->Type() && *mt.Subtype() == *pmt->Subtype())
            return S_OK;
    return S_FALSE;
}

STDMETHODIMP RecordingPin::Receive(IMediaSample* sample) {
    // The base can answer S_FALSE, a success code, while flushing, so the test is for S_OK
    // exactly; other results go back upstream with nothing recorded.
    HRESULT hr = CBaseInputPin::Receive(sample);
    return hr == S_OK ? sink_->receive(sample) : hr;
}

STDMETHODIMP RecordingPin::EndOfStream() {
    sink_->end_of_stream();
    return S_OK;
}

HRESULT RecordingPin::Inactive() {
    // The gate opens first, so that a streaming thread held in receive is let go before the base
    // deactivates the pin.
    sink_->release_gate();
    return CBaseInputPin::Inactive();
}

RecordingSink::RecordingSink(HRESULT* phr, std::vector<CMediaType> accepted)
    : CBaseFilter(u"RecordingSink", nullptr, &filter_lock_, GUID_NULL, phr),
      pin_(this, &filter_lock_, phr), accepted_(std::move(accepted)) {}

void RecordingSink::keep_bytes() {
    std::lock_guard g(lock_);
    keep_bytes_ = true;
}

void RecordingSink::answer_at(size_t n, HRESULT hr) {
    std::lock_guard g(lock_);
    answer_at_ = n;
    answer_ = hr;
}

void RecordingSink::close_gate() {
    std::lock_guard g(lock_);
    gate_closed_ = true;
}

void RecordingSink::open_gate() {
    std::lock_guard g(lock_);
    gate_closed_ = false;
    changed_.notify_all();
}

void RecordingSink::release_gate() {
    open_gate();
}

HRESULT RecordingSink::receive(IMediaSample* sample) {
    std::unique_lock g(lock_);
    blocked_ = gate_closed_;
    changed_.notify_all();
    changed_.wait(g, [&] { return !gate_closed_; });
    blocked_ = false;
    // The count includes the current sample: with n = 3 the third sample gets the planned answer
    // and is not recorded, while the fourth is recorded again.
    if (++received_ == answer_at_)
        return answer_;
    ReceivedSample r;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    r.length = sample->GetActualDataLength();
    r.hash = fnv1a(data, size_t(r.length));
    if (keep_bytes_)
        r.bytes.assign(data, data + r.length);
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT times = sample->GetTime(&start, &stop);
    if (SUCCEEDED(times))
        r.start = start;
    // A sample with a start but no stop time answers a success code other than S_OK, so stop then
    // keeps its default.
    if (times == S_OK)
        r.stop = stop;
    r.sync = sample->IsSyncPoint() == S_OK;
    r.discontinuity = sample->IsDiscontinuity() == S_OK;
    samples_.push_back(r);
    changed_.notify_all();
    return S_OK;
}

void RecordingSink::end_of_stream() {
    {
        // The inner block drops lock_ before NotifyEvent calls out of the sink, so an event
        // handler that queries the sink does not deadlock.
        std::lock_guard g(lock_);
        ++end_of_stream_;
        changed_.notify_all();
    }
    NotifyEvent(EC_COMPLETE, S_OK, LONG_PTR(static_cast<IBaseFilter*>(this)));
}

std::vector<ReceivedSample> RecordingSink::samples() {
    std::lock_guard g(lock_);
    return samples_;
}

int RecordingSink::end_of_stream_count() {
    std::lock_guard g(lock_);
    return end_of_stream_;
}

template <class P> bool RecordingSink::wait(P done) {
    std::unique_lock g(lock_);
    // The predicate runs with lock_ held, and the result is false if it still does not hold after
    // 30 seconds.
    return changed_.wait_for(g, std::chrono::seconds(30), done);
}

bool RecordingSink::wait_samples(size_t n) {
    return wait([&] { return samples_.size() >= n; });
}

bool RecordingSink::wait_end_of_stream(int n) {
    return wait([&] { return end_of_stream_ >= n; });
}

bool RecordingSink::wait_blocked() {
    return wait([&] { return blocked_; });
}

CMediaType RecordingSink::connection_type() {
    CAutoLock lock(&filter_lock_);
    return pin_.CurrentMediaType();
}

} // namespace velm::dshow::testing
