/*
 * Carries one overlapped request from its buffers to the check of its result. The constructor
 * takes an output buffer and an event from process-wide pools, issue() sends the request and notes
 * whether it is pending, and wait() clears that mark once the event is signalled. Only then do
 * check_ended(), succeeded() and bytes() read a final result from the OVERLAPPED. The destructor
 * hands the buffer and event back for the next request. The free functions at the end open handles
 * and release a key with requests of the same kind.
 */
#include "ioctl_request.h"

#include "fuzz_check.h"
#include "velm_ioctl.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace velm::fuzz {
namespace {

constexpr size_t kPage = 4096;
// Limits idle buffers only; those in use by a request are not counted.
constexpr size_t kKeptBytes = size_t{64} << 20;

// Output buffers are kept between requests: a fresh one costs a page fault per page on every
// request. A kept buffer is whole pages; the part past the request's size is poisoned, so that
// a write past the size is still caught.
class OutputBuffers {
public:
    // Reuses a block only when its capacity matches exactly. For a size of 5000 the block has 8192
    // bytes and the last 3192 are poisoned; for size 0 it is one page, poisoned throughout. The
    // bytes still hold what the previous user left.
    uint8_t* take(size_t size) {
        const size_t capacity = capacity_of(size);
        uint8_t* block = nullptr;
        if (auto it = kept_.find(capacity); it != kept_.end()) {
            block = it->second;
            kept_.erase(it);
            kept_bytes_ -= capacity;
            // The block was poisoned as a whole when it was given back, so all of it is opened
            // before the new tail is closed.
            ASAN_UNPOISON_MEMORY_REGION(block, capacity);
        } else {
            void* fresh = nullptr;
            require(posix_memalign(&fresh, kPage, capacity) == 0, "no memory for an output buffer");
            block = static_cast<uint8_t*>(fresh);
        }
        ASAN_POISON_MEMORY_REGION(block + size, capacity - size);
        return block;
    }

    // The size must be the one passed to take(), because the capacity is worked out from it again.
    // An idle block is poisoned completely, so a late access from instrumented code is reported.
    void give_back(uint8_t* block, size_t size) {
        const size_t capacity = capacity_of(size);
        if (kept_bytes_ + capacity > kKeptBytes) {
            ASAN_UNPOISON_MEMORY_REGION(block, capacity);
            std::free(block);
            return;
        }
        ASAN_POISON_MEMORY_REGION(block, capacity);
        kept_.emplace(capacity, block);
        kept_bytes_ += capacity;
    }

private:
    static size_t capacity_of(size_t size) {
        return (std::max<size_t>(size, 1) + kPage - 1) / kPage * kPage;
    }

    std::multimap<size_t, uint8_t*> kept_;
    size_t kept_bytes_ = 0;
};

// Events are kept between requests too: creating and closing one per request went through the
// handle table twice.
class Events {
public:
    HANDLE take() {
        if (kept_.empty()) {
            HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            require(event != nullptr, "CreateEventW for a request");
            return event;
        }
        HANDLE event = kept_.back();
        kept_.pop_back();
        // The event is manual-reset and may still be signalled by its last request; without the
        // reset a wait could end too early.
        ResetEvent(event);
        return event;
    }
    void give_back(HANDLE event) { kept_.push_back(event); }

private:
    std::vector<HANDLE> kept_;
};

// Never destroyed: a target's exit handler still sends requests after the statics are gone.
OutputBuffers& output_buffers() {
    static auto* buffers = new OutputBuffers;
    return *buffers;
}

Events& events() {
    static auto* kept = new Events;
    return *kept;
}

} // namespace

// The deleter carries the size because the block itself does not record it.
void OverlappedRequest::Free::operator()(uint8_t* p) const {
    output_buffers().give_back(p, size);
}

OverlappedRequest::OverlappedRequest(Kind kind, ULONG code, std::vector<uint8_t> in,
                                     size_t out_size, const std::vector<uint8_t>& out_content,
                                     Output output)
    : kind_(kind), code_(code), in_(std::move(in)), out_size_(out_size),
      out_(output_buffers().take(out_size), Free{out_size}) {
    uint8_t* out = out_.get();
    // Content beyond the buffer is cut off. With 10 bytes given for a buffer of 16, the other 6
    // are zeroed or, with AsLeft, keep their old values.
    const size_t given = std::min(out_size, out_content.size());
    if (given)
        std::memcpy(out, out_content.data(), given);
    if (output == Output::Cleared)
        std::memset(out + given, 0, out_size - given);
    ov_.hEvent = events().take();
}

OverlappedRequest::~OverlappedRequest() {
    // A request still pending may yet signal its event: that one is not used again.
    if (pending_)
        CloseHandle(ov_.hEvent);
    else
        events().give_back(ov_.hEvent);
}

// Empty buffers are passed as null. The byte count pointer is null too, since the count is read
// from the OVERLAPPED later.
void OverlappedRequest::issue(HANDLE handle) {
    handle_ = handle;
    void* in = in_.empty() ? nullptr : in_.data();
    void* out = out_size_ ? out_.get() : nullptr;
    const DWORD in_size = static_cast<DWORD>(in_.size());
    const DWORD out_size = static_cast<DWORD>(out_size_);
    switch (kind_) {
    case Kind::Control:
        done_at_once_ = DeviceIoControl(handle, code_, in, in_size, out, out_size, nullptr, &ov_);
        break;
    case Kind::Read:
        done_at_once_ = ReadFile(handle, out, out_size, nullptr, &ov_);
        break;
    case Kind::Write:
        done_at_once_ = WriteFile(handle, in, in_size, nullptr, &ov_);
        break;
    }
    // Any error other than ERROR_IO_PENDING means the request has already ended, so there is
    // nothing to wait for.
    error_ = done_at_once_ ? 0 : GetLastError();
    pending_ = !done_at_once_ && error_ == ERROR_IO_PENDING;
}

// A time-out leaves the request pending, so the call can be repeated; a time-out of 0 just polls.
bool OverlappedRequest::wait(DWORD timeout_ms) {
    if (!pending_)
        return true;
    if (WaitForSingleObject(ov_.hEvent, timeout_ms) != WAIT_OBJECT_0)
        return false;
    pending_ = false;
    return true;
}

// Only asks for cancellation. The request stays pending until wait() sees it end, and it may still
// end successfully.
void OverlappedRequest::cancel() {
    if (pending_)
        CancelIoEx(handle_, &ov_);
}

// error_ keeps ERROR_IO_PENDING after the wait, so the final status in the OVERLAPPED decides.
// Call this only after the end: STATUS_PENDING itself passes NT_SUCCESS.
bool OverlappedRequest::succeeded() const {
    if (done_at_once_)
        return true;
    return error_ == ERROR_IO_PENDING && NT_SUCCESS(static_cast<NTSTATUS>(ov_.Internal));
}

DWORD OverlappedRequest::bytes() const {
    return static_cast<DWORD>(ov_.InternalHigh);
}

void OverlappedRequest::check_ended() const {
    require(!pending_, [&] { return "check of a request still pending: " + describe(); });
    require(HasOverlappedIoCompleted(&ov_),
            [&] { return "ended request still marked pending: " + describe(); });
    // A write counts the bytes taken from its input; reads and control requests count bytes put in
    // the output.
    const size_t room = kind_ == Kind::Write ? in_.size() : out_size_;
    require(bytes() <= room,
            [&] { return "request reports more bytes than its buffer holds: " + describe(); });
}

std::string OverlappedRequest::describe() const {
    char text[160];
    std::snprintf(text, sizeof(text), "code 0x%08X in %zu out %zu status 0x%08X bytes %lu",
                  static_cast<unsigned>(code_), in_.size(), out_size_,
                  static_cast<unsigned>(ov_.Internal), static_cast<unsigned long>(bytes()));
    return text;
}

namespace {

// Requires that the request ends in time and reports a possible result, but not that it succeeds.
void ask_and_wait(HANDLE handle, ULONG code, std::vector<uint8_t> in, size_t out_size) {
    constexpr DWORD kWaitMs = 10000;
    OverlappedRequest request(OverlappedRequest::Kind::Control, code, std::move(in), out_size);
    request.issue(handle);
    require(request.wait(kWaitMs), [&] { return "a request did not end: " + request.describe(); });
    request.check_ended();
}

} // namespace

HANDLE open_overlapped(const std::u16string& path) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

void release_key(HANDLE handle, ULONG key) {
    // Both channels are stopped while the key still has its flags; only then is its mask set to 0.
    // A refusal, such as for a channel the key never started, is accepted.
    for (UCHAR chnl : {0, 1})
        ask_and_wait(handle, VELMCTL_DMA_STOP_GRABBING, bytes_of(VELMCTL_HEADER{chnl, key}),
                     sizeof(VELM_ANSWER));
    ask_and_wait(handle, VELMCTL_SET_ACCESS_MASK, bytes_of(VELMCTL_MASK_REQUEST{{0, key}, 0}),
                 sizeof(VELM_ANSWER));
}

} // namespace velm::fuzz
