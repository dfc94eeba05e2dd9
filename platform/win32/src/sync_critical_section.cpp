// Critical sections: a recursive pthread mutex kept inside the caller's CRITICAL_SECTION.
#include "handleapi.h"
#include "synchapi.h"

#include <pthread.h>

namespace {

// Builds a recursive pthread mutex directly in the caller's CRITICAL_SECTION, so these size and
// alignment checks must hold or the mutex would overrun its storage. A section must be initialised
// before it is entered and deleted after its last use, and it must not be moved or copied in
// between. Null pointers are turned away in each call.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION));
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION));

pthread_mutex_t* native(LPCRITICAL_SECTION cs) {
    return reinterpret_cast<pthread_mutex_t*>(cs->Opaque);
}

} // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

// The spin count is accepted and ignored.
BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD) {
    if (!lpCriticalSection) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Recursion lets the owner enter again without deadlock; it must leave as many times as it
    // entered.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(native(lpCriticalSection), &attr);
    pthread_mutexattr_destroy(&attr);
    return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    if (lpCriticalSection)
        pthread_mutex_lock(native(lpCriticalSection));
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    // The result is TRUE also when the calling thread already holds the section, which adds a
    // level.
    return lpCriticalSection && pthread_mutex_trylock(native(lpCriticalSection)) == 0;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    if (lpCriticalSection)
        pthread_mutex_unlock(native(lpCriticalSection));
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    if (lpCriticalSection)
        pthread_mutex_destroy(native(lpCriticalSection));
}
