#include "auto_lock_mutex.h"

#include "identity/log_site.h"

namespace orvsdi {

bool CAutoLockMutex::Lock(HANDLE mutex) {
    if (!mutex)
        return false;
    const DWORD wait = WaitForSingleObject(mutex, INFINITE);
    if (wait != WAIT_OBJECT_0) {
        // An abandoned mutex is owned all the same and must be released.
        if (wait == WAIT_ABANDONED)
            ReleaseMutex(mutex);
        const DWORD error = GetLastError();
        log::record(
            ORVSDI_LOG_SITE(log::kGroupInternal, "CAutoLockMutex::Lock", log::kUnitAutoLock),
            log::kTrace, error, u"Lock handle %p failed", mutex);
        return false;
    }
    held_ = mutex;
    return true;
}

CAutoLockMutex::~CAutoLockMutex() {
    if (held_)
        ReleaseMutex(held_);
}

} // namespace orvsdi
