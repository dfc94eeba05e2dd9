#include "ioctl_request.h"

#include "fuzz_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace velm::fuzz {

OverlappedRequest::OverlappedRequest(Kind kind, ULONG code, std::vector<uint8_t> in,
                                     size_t out_size, const std::vector<uint8_t>& out_content)
    : kind_(kind), code_(code), in_(std::move(in)), out_size_(out_size) {
    void* out = nullptr;
    require(posix_memalign(&out, 4096, std::max<size_t>(out_size, 1)) == 0,
            "no memory for an output buffer");
    out_.reset(static_cast<uint8_t*>(out));
    std::memset(out, 0, out_size);
    if (!out_content.empty())
        std::memcpy(out, out_content.data(), std::min(out_size, out_content.size()));
    ov_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    require(ov_.hEvent != nullptr, "CreateEventW for a request");
}

OverlappedRequest::~OverlappedRequest() {
    CloseHandle(ov_.hEvent);
}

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
    error_ = done_at_once_ ? 0 : GetLastError();
    pending_ = !done_at_once_ && error_ == ERROR_IO_PENDING;
}

bool OverlappedRequest::wait(DWORD timeout_ms) {
    if (!pending_)
        return true;
    if (WaitForSingleObject(ov_.hEvent, timeout_ms) != WAIT_OBJECT_0)
        return false;
    pending_ = false;
    return true;
}

void OverlappedRequest::cancel() {
    if (pending_)
        CancelIoEx(handle_, &ov_);
}

bool OverlappedRequest::succeeded() const {
    if (done_at_once_)
        return true;
    return error_ == ERROR_IO_PENDING && NT_SUCCESS(static_cast<NTSTATUS>(ov_.Internal));
}

DWORD OverlappedRequest::bytes() const {
    return static_cast<DWORD>(ov_.InternalHigh);
}

void OverlappedRequest::check_ended() const {
    require(!pending_, "check of a request still pending: " + describe());
    require(HasOverlappedIoCompleted(&ov_), "ended request still marked pending: " + describe());
    const size_t room = kind_ == Kind::Write ? in_.size() : out_size_;
    require(bytes() <= room, "request reports more bytes than its buffer holds: " + describe());
}

std::string OverlappedRequest::describe() const {
    char text[160];
    std::snprintf(text, sizeof(text), "code 0x%08X in %zu out %zu status 0x%08X bytes %lu",
                  static_cast<unsigned>(code_), in_.size(), out_size_,
                  static_cast<unsigned>(ov_.Internal), static_cast<unsigned long>(bytes()));
    return text;
}

} // namespace velm::fuzz
