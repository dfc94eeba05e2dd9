/*
 * Hands out the lowest free device number from a fixed table, with a scoped spin lock around each
 * search or change.
 */
#include "device.h"

namespace {

KSPIN_LOCK g_Lock;
BOOLEAN g_InUse[VELM_MAX_INSTANCES];

class Locked {
public:
    // Raises to DISPATCH_LEVEL; the destructor restores the saved IRQL.
    Locked() { KeAcquireSpinLock(&g_Lock, &old_); }
    ~Locked() { KeReleaseSpinLock(&g_Lock, old_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    KIRQL old_;
};

} // namespace

ULONG Velm_AcquireInstanceNumber(void) {
    Locked guard;
    for (ULONG n = 0; n < VELM_MAX_INSTANCES; ++n) {
        if (!g_InUse[n]) {
            g_InUse[n] = TRUE;
            return n;
        }
    }
    return VELM_NO_INSTANCE;
}

void Velm_ReleaseInstanceNumber(ULONG number) {
    if (number >= VELM_MAX_INSTANCES)
        return;
    Locked guard;
    g_InUse[number] = FALSE;
}
