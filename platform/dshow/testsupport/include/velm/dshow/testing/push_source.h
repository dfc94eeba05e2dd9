// A source filter that delivers the samples a test scripts, with the times and flags it chose,
// and records what each delivery answered.
#pragma once

#include <streams.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace velm::dshow::testing {

struct ScriptedSample {
    std::vector<uint8_t> bytes;
    std::optional<REFERENCE_TIME> start, stop; // no times when unset
    bool sync = true;
    bool discontinuity = false;
};

// Images of the video type with these frame indices: start = index x AvgTimePerFrame; a jump in
// the indices makes the next sample a discontinuity.
std::vector<ScriptedSample> video_frames(const AM_MEDIA_TYPE& mt, const std::vector<int>& indices);
// `count` blocks of `frames_per_block` sample frames of the audio type, stamped by sample count.
std::vector<ScriptedSample> audio_blocks(const AM_MEDIA_TYPE& mt, int count, int frames_per_block);

class PushSource;

class PushPin : public CSourceStream {
public:
    PushPin(PushSource* filter, const CMediaType& mt, HRESULT* phr);

    HRESULT GetMediaType(CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT FillBuffer(IMediaSample*) override { return E_UNEXPECTED; } // the loop fills

protected:
    // Delivers the script as it comes; waits for more, or for a command, in between. After the
    // end of the script or a refused delivery the pin only answers commands.
    HRESULT DoBufferProcessingLoop() override;

private:
    friend class PushSource;
    HRESULT deliver(const ScriptedSample& s);

    CMediaType type_;
    PushSource* source_;
};

class PushSource : public CSource {
public:
    // One output pin offering exactly `mt`; buffers of buffer_bytes (0: the type's sample size).
    PushSource(const CMediaType& mt, HRESULT* phr, long buffer_bytes = 0);
    ~PushSource() override;

    void push(ScriptedSample sample);
    void push(const std::vector<ScriptedSample>& samples);
    // Ends the stream after the samples pushed so far.
    void end();

    // What each delivery answered, in order.
    std::vector<HRESULT> deliveries();
    // Waits (bounded) until n deliveries were made; false on time-out.
    bool wait_deliveries(size_t n);
    long buffer_bytes() const { return buffer_bytes_; }

private:
    friend class PushPin;
    struct Entry {
        bool end = false; // end of stream, no sample
        ScriptedSample sample;
    };
    bool take(Entry* next); // false when nothing is queued
    void delivered(HRESULT hr);

    PushPin* pin_;
    long buffer_bytes_;
    CAMEvent queued_; // set on every push
    std::mutex lock_;
    std::deque<Entry> script_;
    std::vector<HRESULT> deliveries_;
    std::condition_variable delivered_;
};

} // namespace velm::dshow::testing
