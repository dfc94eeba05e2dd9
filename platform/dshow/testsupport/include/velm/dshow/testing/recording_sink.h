// A renderer that records every sample it receives (length, hash, times, flags) and every
// end-of-stream (each sends EC_COMPLETE); it can answer a chosen Receive with a chosen result and
// hold samples at a gate.
#pragma once

#include <streams.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace velm::dshow::testing {

struct ReceivedSample {
    long length = 0;
    uint64_t hash = 0; // FNV-1a of the bytes
    std::optional<REFERENCE_TIME> start, stop;
    bool sync = false;
    bool discontinuity = false;
    std::vector<uint8_t> bytes; // only when the sink keeps them
};

uint64_t fnv1a(const uint8_t* data, size_t length);

class RecordingSink;

class RecordingPin : public CBaseInputPin {
public:
    RecordingPin(RecordingSink* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    HRESULT Inactive() override;

private:
    RecordingSink* sink_;
};

class RecordingSink : public CBaseFilter {
public:
    // Accepts the types listed (by major type and subtype), or any type when none is.
    explicit RecordingSink(HRESULT* phr, std::vector<CMediaType> accepted = {});

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }

    // Samples received from now on are recorded with their bytes.
    void keep_bytes();
    // Receive of sample n (1-based) answers hr, and the sample is not recorded.
    void answer_at(size_t n, HRESULT hr);
    // While closed, Receive waits at the gate; Stop opens it.
    void close_gate();
    void open_gate();

    std::vector<ReceivedSample> samples();
    int end_of_stream_count();
    // Bounded waits (false on time-out): n samples recorded; n end-of-streams; a Receive waiting
    // at the closed gate.
    bool wait_samples(size_t n);
    bool wait_end_of_stream(int n = 1);
    bool wait_blocked();
    CMediaType connection_type();

private:
    friend class RecordingPin;
    HRESULT receive(IMediaSample* sample);
    void end_of_stream();
    void release_gate();
    template <class P> bool wait(P done);

    CCritSec filter_lock_;
    RecordingPin pin_;
    std::vector<CMediaType> accepted_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<ReceivedSample> samples_;
    size_t received_ = 0;
    int end_of_stream_ = 0;
    size_t answer_at_ = 0;
    HRESULT answer_ = S_OK;
    bool keep_bytes_ = false;
    bool gate_closed_ = false;
    bool blocked_ = false;
};

} // namespace velm::dshow::testing
