// The grab threads of an instance that may still run: a stop that gave up waiting forgets the
// port's thread handle, but closing the instance still waits for the thread.
#pragma once

#include "velm/win32/unique_handle.h"

#include <mutex>
#include <vector>

namespace orvsdi {

// A handle of the caller's own to the same object; none when it cannot be had.
inline velm::win32::UniqueHandle duplicate_handle(HANDLE handle) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return velm::win32::UniqueHandle(copy);
}

class GrabThreads {
public:
    // Keeps a handle of its own to the thread; forgets threads that have ended.
    void Add(HANDLE thread, DWORD id);
    // Waits without time limit for every thread but the caller.
    void WaitOthers();

private:
    struct Entry {
        velm::win32::UniqueHandle thread;
        DWORD id;
    };
    std::mutex lock_;
    std::vector<Entry> threads_;
};

} // namespace orvsdi
