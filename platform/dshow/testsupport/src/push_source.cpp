/*
 * Feeds scripted samples into a graph from a worker thread. A test queues entries with push and
 * end; the pin's loop takes them, copies each sample into an allocator buffer, delivers it and
 * records the answer for the test to read or wait for. lock_ guards the script and the answers but
 * is not held during a delivery, so a test can go on pushing while a downstream filter blocks.
 */
#include "velm/dshow/testing/push_source.h"

#include "velm/dshow/testing/media_types.h"

#include <mmreg.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace velm::dshow::testing {

std::vector<ScriptedSample> video_frames(const AM_MEDIA_TYPE& mt, const std::vector<int>& indices) {
    const REFERENCE_TIME period = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)
                                      ->AvgTimePerFrame; // same place in VIDEOINFOHEADER2
    std::vector<ScriptedSample> out;
    int previous = -1;
    for (int i : indices) {
        ScriptedSample s;
        s.bytes = pattern_image(mt, i);
        s.start = i * period;
        s.stop = (i + 1) * period;
        // With indices 0, 1, 4 and a period of 400000, the third sample runs from 1600000 to
        // 2000000 and is a discontinuity; the first sample is not, as previous is still -1.
        s.discontinuity = previous >= 0 && i != previous + 1;
        previous = i;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<ScriptedSample> audio_blocks(const AM_MEDIA_TYPE& mt, int count, int frames_per_block) {
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    std::vector<ScriptedSample> out;
    for (int n = 0; n < count; ++n) {
        ScriptedSample s;
        s.bytes = pattern_audio(size_t(frames_per_block) * wfx->nBlockAlign, n);
        // Computed from the block number, so rounding does not add up and each stop equals the
        // next start: at 48000 Hz, blocks of 1024 frames end at 213333, then 426666.
        s.start = REFERENCE_TIME(n) * frames_per_block * 10'000'000 / wfx->nSamplesPerSec;
        s.stop = REFERENCE_TIME(n + 1) * frames_per_block * 10'000'000 / wfx->nSamplesPerSec;
        out.push_back(std::move(s));
    }
    return out;
}

PushPin::PushPin(PushSource* filter, const CMediaType& mt, HRESULT* phr)
    : CSourceStream(u"PushPin", phr, filter, u"Out"), type_(mt), source_(filter) {}

HRESULT PushPin::GetMediaType(CMediaType* pmt) {
    *pmt = type_;
    return S_OK;
}

HRESULT PushPin::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) {
    props->cBuffers = std::max(props->cBuffers, 1L);
    props->cbBuffer = source_->buffer_bytes();
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = alloc->SetProperties(props, &actual);
    if (FAILED(hr))
        return hr;
    // SetProperties can succeed with smaller buffers than asked for, and deliver would then cut
    // samples.
    return actual.cbBuffer < props->cbBuffer ? E_FAIL : S_OK;
}

HRESULT PushPin::deliver(const ScriptedSample& s) {
    IMediaSample* sample = nullptr;
    HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const long length = std::min<long>(long(s.bytes.size()), sample->GetSize());
    std::memcpy(data, s.bytes.data(), size_t(length));
    sample->SetActualDataLength(length);
    REFERENCE_TIME start = s.start.value_or(0), stop = s.stop.value_or(0);
    sample->SetTime(s.start ? &start : nullptr, s.stop ? &stop : nullptr);
    sample->SetSyncPoint(s.sync);
    sample->SetDiscontinuity(s.discontinuity);
    hr = Deliver(sample);
    sample->Release();
    return hr;
}

HRESULT PushPin::DoBufferProcessingLoop() {
    OnThreadStartPlay();
    bool streaming = true;
    Command com;
    for (;;) {
        while (!CheckRequest(&com)) {
            PushSource::Entry entry;
            if (!streaming || !source_->take(&entry)) {
                const HANDLE wake[] = {source_->queued_, GetRequestHandle()};
                // queued_ stays set until a wait consumes it, so a push between take and this wait
                // is not missed. Once streaming is false only the request handle is awaited, and
                // later pushes stay queued.
                WaitForMultipleObjects(streaming ? 2 : 1, streaming ? wake : wake + 1, FALSE,
                                       INFINITE);
                continue;
            }
            if (entry.end) {
                DeliverEndOfStream();
                streaming = false;
                continue;
            }
            HRESULT hr = deliver(entry.sample);
            source_->delivered(hr);
            // S_FALSE ends streaming too: a receiver answers it to refuse further samples.
            streaming = hr == S_OK;
        }
        if (com == CMD_STOP)
            return S_FALSE; // ThreadProc answers it
        // The sender of a command blocks until this reply.
        Reply(com == CMD_RUN || com == CMD_PAUSE ? NOERROR : DWORD(E_UNEXPECTED));
    }
}

PushSource::PushSource(const CMediaType& mt, HRESULT* phr, long buffer_bytes)
    : CSource(u"PushSource", nullptr, GUID_NULL, phr),
      buffer_bytes_(buffer_bytes ? buffer_bytes : long(mt.GetSampleSize())) {
    // The CSourceStream constructor adds the pin to the filter and CSource deletes its pins, so
    // pin_ does not own it.
    pin_ = new PushPin(this, mt, phr);
}

PushSource::~PushSource() = default;

void PushSource::push(ScriptedSample sample) {
    {
        std::lock_guard g(lock_);
        script_.push_back({false, std::move(sample)});
    }
    // Set after the entry is queued; the other way round the worker could wake, find nothing and
    // go back to sleep.
    queued_.Set();
}

void PushSource::push(const std::vector<ScriptedSample>& samples) {
    for (const ScriptedSample& s : samples)
        push(s);
}

void PushSource::end() {
    {
        std::lock_guard g(lock_);
        script_.push_back({true, {}});
    }
    queued_.Set();
}

bool PushSource::take(Entry* next) {
    std::lock_guard g(lock_);
    if (script_.empty())
        return false;
    *next = std::move(script_.front());
    script_.pop_front();
    return true;
}

// Refused samples are recorded as well; an end of stream is not.
void PushSource::delivered(HRESULT hr) {
    std::lock_guard g(lock_);
    deliveries_.push_back(hr);
    delivered_.notify_all();
}

std::vector<HRESULT> PushSource::deliveries() {
    std::lock_guard g(lock_);
    return deliveries_;
}

bool PushSource::wait_deliveries(size_t n) {
    std::unique_lock g(lock_);
    // The predicate is checked before waiting, so deliveries already made return at once.
    return delivered_.wait_for(g, std::chrono::seconds(30),
                               [&] { return deliveries_.size() >= n; });
}

} // namespace velm::dshow::testing
