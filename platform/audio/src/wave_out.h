// An open wave-out device: a queue of blocks and a player thread that feeds them to the sink
// in chunks of about 10 ms, so a reset never waits long for the sink.
#pragma once

#include "sink.h"

#include "velm/win32/object.h"

#include "mmsystem.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace velm::audio {

class WaveOut final : public win32::Object {
public:
    WaveOut(const PcmFormat& format, std::unique_ptr<Sink> sink, HWND callback);
    ~WaveOut() override;

    // Starts the player; `self` is the handle the notifications carry.
    void start(HWAVEOUT self);
    // Ends the player. False, and nothing changes, while blocks are queued.
    bool close();

    MMRESULT prepare(WAVEHDR& header);
    MMRESULT unprepare(WAVEHDR& header);
    MMRESULT write(WAVEHDR& header);
    void reset();

    std::atomic<DWORD> volume{0xFFFFFFFF};

    void notify(UINT message, WAVEHDR* header = nullptr) const;

private:
    struct Entry {
        WAVEHDR* header;
        uint64_t sequence;
    };

    void play();
    // With the lock held: returns the oldest block to its owner, unplayed or played out.
    void complete_front();

    const PcmFormat format_;
    const std::unique_ptr<Sink> sink_;
    const HWND callback_;
    HWAVEOUT self_ = nullptr;

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable chunk_done_;
    std::deque<Entry> queue_;
    uint64_t next_sequence_ = 0;
    size_t played_ = 0;       // bytes of the front block already played
    size_t queued_bytes_ = 0; // not yet played, over all queued blocks
    bool in_sink_ = false;
    bool resetting_ = false; // the player takes no new chunk while a reset waits for it
    bool stopping_ = false;
    std::thread player_;
};

} // namespace velm::audio
