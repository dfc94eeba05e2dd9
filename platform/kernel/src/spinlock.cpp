// Kernel spin locks: the lock word itself is the lock; holders run at DISPATCH_LEVEL.
#include "irql.h"

#include <thread>

namespace {

void spin_acquire(PKSPIN_LOCK lock) {
    // The exchange returns the previous word, so 0 means this caller took the lock. Acquire
    // ordering pairs with the release store in spin_release and makes the last holder's writes
    // visible.
    while (__atomic_exchange_n(lock, (KSPIN_LOCK)1, __ATOMIC_ACQUIRE) != 0) {
        // Waiting on plain loads avoids repeated writes to the contended word; yielding gives the
        // holder a chance to run.
        while (__atomic_load_n(lock, __ATOMIC_RELAXED) != 0)
            std::this_thread::yield();
    }
}

void spin_release(PKSPIN_LOCK lock) {
    __atomic_store_n(lock, (KSPIN_LOCK)0, __ATOMIC_RELEASE);
}

} // namespace

using namespace velm::kernel;

void NTAPI KeInitializeSpinLock(PKSPIN_LOCK SpinLock) {
    *SpinLock = 0;
}

void NTAPI KeAcquireSpinLock(PKSPIN_LOCK SpinLock, PKIRQL OldIrql) {
    KIRQL old = current_irql();
    // The level goes up before the lock is taken and is left alone if it is already at
    // DISPATCH_LEVEL or above.
    if (old < DISPATCH_LEVEL)
        set_irql(DISPATCH_LEVEL);
    spin_acquire(SpinLock);
    *OldIrql = old;
}

void NTAPI KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql) {
    // The lock is freed while still at the raised level; only then does the caller's saved level
    // come back.
    spin_release(SpinLock);
    set_irql(NewIrql);
}

void NTAPI KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK SpinLock) {
    spin_acquire(SpinLock);
}
void NTAPI KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK SpinLock) {
    spin_release(SpinLock);
}
