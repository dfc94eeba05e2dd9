/*
 * Plays queued headers through one player thread. Callers queue prepared headers under the lock;
 * the thread copies the front block out chunk by chunk and writes with the lock released, so
 * queueing goes on meanwhile. Each block leaves the queue through complete_front(), which marks it
 * done and posts the message. start() must come before close(), which joins the thread.
 */
#include "wave_out.h"

#include "gain.h"

#include <algorithm>
#include <vector>

namespace velm::audio {
namespace {

constexpr unsigned kChunksPerSecond = 100;

} // namespace

WaveOut::WaveOut(const PcmFormat& format, std::unique_ptr<Sink> sink, HWND callback)
    : format_(format), sink_(std::move(sink)), callback_(callback) {}

WaveOut::~WaveOut() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (player_.joinable())
        player_.join();
}

void WaveOut::start(HWAVEOUT self) {
    // Set before the thread exists, because the player posts this handle with its messages.
    self_ = self;
    player_ = std::thread([this] { play(); });
}

bool WaveOut::close() {
    {
        std::lock_guard guard(lock_);
        if (!queue_.empty())
            return false;
        stopping_ = true;
    }
    wake_.notify_all();
    player_.join();
    return true;
}

void WaveOut::notify(UINT message, WAVEHDR* header) const {
    if (callback_)
        PostMessageW(callback_, message, reinterpret_cast<WPARAM>(self_),
                     reinterpret_cast<LPARAM>(header));
}

MMRESULT WaveOut::prepare(WAVEHDR& header) {
    std::lock_guard guard(lock_);
    header.dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::unprepare(WAVEHDR& header) {
    std::lock_guard guard(lock_);
    if (header.dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header.dwFlags &= ~DWORD(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::write(WAVEHDR& header) {
    std::lock_guard guard(lock_);
    if (!(header.dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header.dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header.dwFlags = (header.dwFlags & ~DWORD(WHDR_DONE)) | WHDR_INQUEUE;
    // A returned header can be queued again at the same address; the sequence number tells the two
    // apart for play().
    queue_.push_back({&header, next_sequence_++});
    queued_bytes_ += header.dwBufferLength;
    // More than a second waiting behind the block being played: the oldest go unplayed.
    const size_t second = size_t(format_.rate) * format_.frame_bytes();
    // Bytes waiting are the total less the front's unplayed rest. At 48000 Hz, 16-bit stereo, a
    // second is 192000 bytes: three unplayed blocks of 100000 leave 200000 waiting, so the front
    // is completed and 100000 remain.
    while (queue_.size() > 1 &&
           queued_bytes_ - (queue_.front().header->dwBufferLength - played_) > second)
        complete_front();
    wake_.notify_all();
    return MMSYSERR_NOERROR;
}

void WaveOut::reset() {
    std::unique_lock lock(lock_);
    // The wait below releases the lock; this flag keeps the player from starting another chunk
    // then.
    resetting_ = true;
    sink_->interrupt();
    // drop() requires that no write is running, and interrupt() only asks the write to return.
    chunk_done_.wait(lock, [&] { return !in_sink_; });
    sink_->drop();
    while (!queue_.empty())
        complete_front();
    resetting_ = false;
}

void WaveOut::complete_front() {
    WAVEHDR* header = queue_.front().header;
    // Played bytes were already subtracted chunk by chunk, so only the rest goes.
    queued_bytes_ -= header->dwBufferLength - played_;
    played_ = 0;
    queue_.pop_front();
    header->dwFlags = (header->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE;
    notify(MM_WOM_DONE, header);
}

void WaveOut::play() {
    // A hundredth of a second, 1920 bytes at 48000 Hz in 16-bit stereo, and at least one frame for
    // rates below 100.
    const size_t chunk_limit =
        std::max<size_t>(1, format_.rate / kChunksPerSecond) * format_.frame_bytes();
    std::vector<BYTE> chunk;
    std::unique_lock lock(lock_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (!queue_.empty() && !resetting_); });
        if (stopping_)
            return;
        const Entry front = queue_.front();
        const size_t left = front.header->dwBufferLength - played_;
        if (left == 0 || !front.header->lpData) {
            complete_front();
            continue;
        }
        const size_t size = std::min(left, chunk_limit);
        const BYTE* from = reinterpret_cast<const BYTE*>(front.header->lpData) + played_;
        // The copy keeps the gain out of the caller's buffer and stays valid if the block is
        // returned during the write.
        chunk.assign(from, from + size);
        in_sink_ = true;
        lock.unlock();
        apply_gain(chunk.data(), chunk.size(), format_, volume);
        sink_->write(chunk.data(), chunk.size());
        lock.lock();
        in_sink_ = false;
        chunk_done_.notify_all();
        // A reset or an overflow may have returned the block meanwhile.
        if (!queue_.empty() && queue_.front().sequence == front.sequence) {
            played_ += size;
            queued_bytes_ -= size;
        }
    }
}

} // namespace velm::audio
