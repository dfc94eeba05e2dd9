// A scoped lock on a mutex handle. When the mutex cannot be obtained the scope goes on without
// it, and the destructor releases only a mutex it holds.
#pragma once

#include <windows.h>

namespace orvsdi {

class CAutoLockMutex {
public:
    explicit CAutoLockMutex(HANDLE mutex) { Lock(mutex); }
    ~CAutoLockMutex();
    CAutoLockMutex(const CAutoLockMutex&) = delete;
    CAutoLockMutex& operator=(const CAutoLockMutex&) = delete;

    bool held() const { return held_ != nullptr; }

private:
    // Waits without time limit; a failed wait is traced and leaves the lock not held.
    bool Lock(HANDLE mutex);

    HANDLE held_ = nullptr;
};

} // namespace orvsdi
