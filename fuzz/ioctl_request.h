// One request of the driver fuzz target in flight: its buffers (exact sizes, so that a write past
// them is caught; the output page-aligned, as frame memory must be, and taken from buffers kept
// between requests), its OVERLAPPED and event, kept alive until the request has ended.
#pragma once

#include "windows.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velm::fuzz {

class OverlappedRequest {
public:
    enum class Kind { Control, Read, Write };
    // Frame memory only the card writes keeps what an earlier request left in it: clearing
    // megabytes per request took a large part of each input.
    enum class Output { Cleared, AsLeft };

    // The output buffer starts with `out_content` (the rest zero unless AsLeft).
    OverlappedRequest(Kind kind, ULONG code, std::vector<uint8_t> in, size_t out_size,
                      const std::vector<uint8_t>& out_content = {},
                      Output output = Output::Cleared);
    ~OverlappedRequest();
    OverlappedRequest(const OverlappedRequest&) = delete;
    OverlappedRequest& operator=(const OverlappedRequest&) = delete;

    void issue(HANDLE handle);
    bool pending() const { return pending_; }
    // Waits until the request has ended; false after the time-out.
    bool wait(DWORD timeout_ms);
    void cancel();

    // Checks what an ended request reports; fails the run when it is impossible.
    void check_ended() const;
    // The answer of an ended request.
    bool succeeded() const;
    DWORD bytes() const;
    // The answer as a record of type T, when the request succeeded with at least its size.
    template <class T> bool answer(T& record) const {
        if (!succeeded() || bytes() < sizeof(T) || out_size_ < sizeof(T))
            return false;
        std::memcpy(&record, out_.get(), sizeof(T));
        return true;
    }

    const std::vector<uint8_t>& in() const { return in_; }
    HANDLE handle() const { return handle_; }
    ULONG code() const { return code_; }
    std::string describe() const;

private:
    struct Free {
        size_t size;
        void operator()(uint8_t* p) const;
    };

    Kind kind_;
    ULONG code_;
    std::vector<uint8_t> in_;
    size_t out_size_;
    std::unique_ptr<uint8_t, Free> out_;
    OVERLAPPED ov_{};
    HANDLE handle_ = nullptr;
    BOOL done_at_once_ = FALSE;
    DWORD error_ = 0;
    bool pending_ = false;
};

template <class T> std::vector<uint8_t> bytes_of(const T& record) {
    std::vector<uint8_t> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

// A handle for overlapped requests, read and write, shared with every other client.
HANDLE open_overlapped(const std::u16string& path);

// Stops what the key started on either channel and hands back its access flags.
void release_key(HANDLE handle, ULONG key);

} // namespace velm::fuzz
