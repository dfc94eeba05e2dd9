// Owns one kernel-object handle and closes it at scope end. Both NULL and
// INVALID_HANDLE_VALUE mean "no handle".
#pragma once

#include <windows.h>

#include <utility>

namespace velm::win32 {

// Ownership passes between wrappers only through release(), and every close goes through reset(),
// so two wrappers never share a handle by moving.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        // Self-move keeps the handle: release() has already emptied the member, so reset() finds
        // nothing to close and stores it back.
        reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return valid(handle_); }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset(HANDLE handle = nullptr) {
        // The member takes its new value before CloseHandle runs, so it never holds a handle
        // already closed.
        HANDLE old = std::exchange(handle_, handle);
        if (valid(old))
            CloseHandle(old);
    }

    static bool valid(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_ = nullptr;
};

} // namespace velm::win32
