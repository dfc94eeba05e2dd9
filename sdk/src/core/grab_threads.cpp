/*
 * Keeps duplicated handles of grab threads so that they can be awaited after the port has closed
 * its own.
 */
#include "grab_threads.h"

#include <algorithm>
#include <utility>

namespace orvsdi {

void GrabThreads::Add(HANDLE thread, DWORD id) {
    velm::win32::UniqueHandle copy = duplicate_handle(thread);
    if (!copy)
        return;
    std::lock_guard guard(lock_);
    std::erase_if(threads_, [](const Entry& e) {
        // A zero timeout polls without blocking.
        return WaitForSingleObject(e.thread.get(), 0) == WAIT_OBJECT_0;
    });
    threads_.push_back({std::move(copy), id});
}

void GrabThreads::WaitOthers() {
    // Entries move out under the lock and are awaited after it is released, so Add is not blocked
    // meanwhile. The caller's own entry stays, as waiting for itself would never end.
    std::vector<Entry> others;
    {
        std::lock_guard guard(lock_);
        const DWORD self = GetCurrentThreadId();
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->id == self) {
                ++it;
                continue;
            }
            others.push_back(std::move(*it));
            it = threads_.erase(it);
        }
    }
    for (const Entry& e : others)
        WaitForSingleObject(e.thread.get(), INFINITE);
}

} // namespace orvsdi
