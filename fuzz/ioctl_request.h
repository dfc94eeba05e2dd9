// One request of the driver fuzz target in flight: its buffers (exact sizes, so that a write past
// them is caught), its OVERLAPPED and event, kept alive until the request has ended.
#pragma once

#include "windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velm::fuzz {

class OverlappedRequest {
public:
    enum class Kind { Control, Read, Write };

    OverlappedRequest(Kind kind, ULONG code, std::vector<uint8_t> in, size_t out_size);
    ~OverlappedRequest();
    OverlappedRequest(const OverlappedRequest&) = delete;
    OverlappedRequest& operator=(const OverlappedRequest&) = delete;

    // Sends the request on an overlapped handle; false when it failed at once.
    void issue(HANDLE handle);
    bool pending() const { return pending_; }
    // Waits until the request has ended; false after the time-out.
    bool wait(DWORD timeout_ms);
    void cancel();

    // Checks what an ended request reports; fails the run when it is impossible.
    void check_ended() const;
    // The answer of an ended request: its byte count and success.
    bool succeeded() const;
    DWORD bytes() const;
    const std::vector<uint8_t>& out() const { return out_; }

    HANDLE handle() const { return handle_; }
    ULONG code() const { return code_; }
    std::string describe() const;

private:
    Kind kind_;
    ULONG code_;
    std::vector<uint8_t> in_;
    std::vector<uint8_t> out_;
    OVERLAPPED ov_{};
    HANDLE handle_ = nullptr;
    BOOL done_at_once_ = FALSE;
    DWORD error_ = 0;
    bool pending_ = false;
};

} // namespace velm::fuzz
