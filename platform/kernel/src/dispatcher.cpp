// Kernel events, mutexes, semaphores and waits. State lives in the objects themselves; waits
// sleep on one dispatcher condition, as the kernel's dispatcher lock does.
#include "irql.h"
#include "objects.h"

#include "velm/win32/sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace velm::kernel {
namespace {

// Implements kernel waits on headers embedded in the objects themselves. Every header change made
// by a set, reset, release or take happens under dispatcher_mutex(); changes that may satisfy a
// wait then broadcast on this one condition, and each woken thread runs try_take again to see
// whether its own objects are ready. KeWaitForSingleObject is a one-element
// KeWaitForMultipleObjects, except that events of type kTypeUserEvent go to the event they refer
// to and bypass the condition. Fast mutexes add an IRQL change to a kernel mutex. Reference counts
// live apart, in a registry with its own lock.
std::condition_variable& dispatcher_cv() {
    static auto* cv = new std::condition_variable;
    return *cv;
}

struct RefRegistry {
    std::mutex lock;
    std::unordered_map<void*, RefObject*> objects;
};

// Allocated once and not deleted, so the registry stays usable by threads or destructors that
// still run while the process shuts down.
RefRegistry& ref_registry() {
    static auto* r = new RefRegistry;
    return *r;
}

// Only the address matters: it differs between live threads, so it serves as the owner value of a
// mutex, and the content is not read.
thread_local char t_thread_identity;

void* current_owner() {
    return &t_thread_identity;
}

// Absolute deadline of a kernel time-out (NULL = none, negative = relative 100 ns units,
// positive = absolute system time).
std::chrono::steady_clock::time_point deadline_of(PLARGE_INTEGER timeout) {
    auto now = std::chrono::steady_clock::now();
    // 100 ns units divided by 10 are microseconds: -10,000,000 gives 1,000,000 us, one second from
    // now. Zero gives the present moment, which makes the wait a poll.
    if (timeout->QuadPart <= 0)
        return now + std::chrono::microseconds(-timeout->QuadPart / 10);
    LARGE_INTEGER system_now;
    KeQuerySystemTime(&system_now);
    // An absolute time is turned into a distance from the current system time and added to the
    // steady clock, so later changes to the system clock do not move the deadline. A time already
    // past gives now.
    LONGLONG delta = timeout->QuadPart - system_now.QuadPart;
    return now + std::chrono::microseconds(delta > 0 ? delta / 10 : 0);
}

bool is_zero_timeout(PLARGE_INTEGER timeout) {
    return timeout && timeout->QuadPart == 0;
}

// With the dispatcher mutex held: whether the object can satisfy a wait now, and takes it.
bool try_take(DISPATCHER_HEADER* h) {
    switch (h->Type) {
    case kTypeNotificationEvent:
    case kTypeThread:
        return h->SignalState > 0;
    case kTypeSynchronizationEvent:
        // Taking the signal clears it, so of the threads woken by one broadcast a single one gets
        // through. Notification events and threads above stay signalled for everyone.
        if (h->SignalState > 0) {
            h->SignalState = 0;
            return true;
        }
        return false;
    case kTypeMutex:
        // The owner may take the mutex again. Each take raises OwnerCount and needs its own
        // KeReleaseMutex before another thread can have it.
        if (h->OwnerCount == 0 || h->Owner == current_owner()) {
            h->Owner = current_owner();
            h->OwnerCount++;
            h->SignalState = 0;
            return true;
        }
        return false;
    case kTypeSemaphore:
        if (h->SignalState > 0) {
            h->SignalState = h->SignalState - 1;
            return true;
        }
        return false;
    default:
        return false;
    }
}

NTSTATUS wait_user_event(UserEventRef* ref, PLARGE_INTEGER timeout) {
    DWORD ms = INFINITE;
    if (timeout) {
        // The kernel time-out becomes the milliseconds still left, rounded down: 2.7 ms waits 2
        // ms, and a deadline already reached polls with 0.
        auto left = deadline_of(timeout) - std::chrono::steady_clock::now();
        ms = left.count() > 0
                 ? (DWORD)std::chrono::duration_cast<std::chrono::milliseconds>(left).count()
                 : 0;
    }
    return ref->event->wait(ms) == WAIT_OBJECT_0 ? STATUS_SUCCESS : STATUS_TIMEOUT;
}

} // namespace

std::mutex& dispatcher_mutex() {
    static auto* m = new std::mutex;
    return *m;
}

// Wakes every waiter, because threads waiting for different objects share the condition; waking
// just one could pick a thread whose object did not change.
void dispatcher_notify() {
    dispatcher_cv().notify_all();
}

// The address is the key, so a pointer of unknown kind can be looked up without reading the memory
// behind it.
void register_ref_object(RefObject* object) {
    auto& r = ref_registry();
    std::lock_guard guard(r.lock);
    r.objects[object] = object;
}

bool reference_ref_object(void* address) {
    auto& r = ref_registry();
    std::lock_guard guard(r.lock);
    auto it = r.objects.find(address);
    if (it == r.objects.end())
        return false;
    // Raised under the registry lock, so it cannot slip between the last decrement and the removal
    // in ObfDereferenceObject.
    it->second->refs++;
    return true;
}

} // namespace velm::kernel

using namespace velm::kernel;

LONG_PTR NTAPI ObfReferenceObject(PVOID Object) {
    reference_ref_object(Object);
    return 0;
}

LONG_PTR NTAPI ObfDereferenceObject(PVOID Object) {
    RefObject* dead = nullptr;
    {
        auto& r = ref_registry();
        std::lock_guard guard(r.lock);
        auto it = r.objects.find(Object);
        if (it == r.objects.end())
            return 0; // device objects and the like are not counted
        if (--it->second->refs == 0) {
            dead = it->second;
            // Removed while the lock is still held, so that nobody can find and reference an
            // object that is about to be destroyed.
            r.objects.erase(it);
        }
    }
    // Runs after the lock is released: destroy may dereference further objects, and the registry
    // mutex is not recursive.
    if (dead)
        dead->destroy(dead);
    return 0;
}

void NTAPI KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State) {
    Event->Header = {};
    Event->Header.Type =
        Type == NotificationEvent ? kTypeNotificationEvent : kTypeSynchronizationEvent;
    Event->Header.SignalState = State ? 1 : 0;
}

// Returns the state before the call. Setting an event that is already set leaves it at 1, so two
// sets before any wait release just one waiter of a synchronization event.
LONG NTAPI KeSetEvent(PRKEVENT Event, KPRIORITY, BOOLEAN) {
    if (Event->Header.Type == kTypeUserEvent) {
        auto* ref = reinterpret_cast<UserEventRef*>(Event);
        bool was = ref->event->is_set();
        ref->event->set();
        return was ? 1 : 0;
    }
    std::lock_guard guard(dispatcher_mutex());
    LONG previous = Event->Header.SignalState;
    Event->Header.SignalState = 1;
    dispatcher_notify();
    return previous;
}

LONG NTAPI KeResetEvent(PRKEVENT Event) {
    if (Event->Header.Type == kTypeUserEvent) {
        auto* ref = reinterpret_cast<UserEventRef*>(Event);
        bool was = ref->event->is_set();
        ref->event->reset();
        return was ? 1 : 0;
    }
    // No broadcast here: clearing a signal cannot satisfy a wait.
    std::lock_guard guard(dispatcher_mutex());
    LONG previous = Event->Header.SignalState;
    Event->Header.SignalState = 0;
    return previous;
}

void NTAPI KeClearEvent(PRKEVENT Event) {
    KeResetEvent(Event);
}

LONG NTAPI KeReadStateEvent(PRKEVENT Event) {
    if (Event->Header.Type == kTypeUserEvent)
        return reinterpret_cast<UserEventRef*>(Event)->event->is_set() ? 1 : 0;
    std::lock_guard guard(dispatcher_mutex());
    return Event->Header.SignalState;
}

void NTAPI KeInitializeMutex(PRKMUTEX Mutex, ULONG) {
    // Zeroing the header leaves OwnerCount 0 and no owner, which is what try_take accepts as free;
    // SignalState 1 says the same to wait-all checks and KeReadStateMutex.
    Mutex->Header = {};
    Mutex->Header.Type = kTypeMutex;
    Mutex->Header.SignalState = 1;
}

LONG NTAPI KeReleaseMutex(PRKMUTEX Mutex, BOOLEAN) {
    std::lock_guard guard(dispatcher_mutex());
    auto& h = Mutex->Header;
    // After two takes the first release only lowers the count from 2 to 1; the second frees the
    // mutex and wakes waiters. Releasing a free mutex changes nothing.
    if (h.OwnerCount > 0 && --h.OwnerCount == 0) {
        h.Owner = nullptr;
        h.SignalState = 1;
        dispatcher_notify();
    }
    return 0;
}

LONG NTAPI KeReadStateMutex(PRKMUTEX Mutex) {
    std::lock_guard guard(dispatcher_mutex());
    return Mutex->Header.SignalState;
}

void NTAPI KeInitializeSemaphore(PRKSEMAPHORE Semaphore, LONG Count, LONG Limit) {
    Semaphore->Header = {};
    Semaphore->Header.Type = kTypeSemaphore;
    Semaphore->Header.SignalState = Count;
    Semaphore->Limit = Limit;
}

LONG NTAPI KeReleaseSemaphore(PRKSEMAPHORE Semaphore, KPRIORITY, LONG Adjustment, BOOLEAN) {
    std::lock_guard guard(dispatcher_mutex());
    LONG previous = Semaphore->Header.SignalState;
    // The count stops at Limit: 3 plus 4 with a limit of 5 stores 5, and the call returns 3.
    Semaphore->Header.SignalState = std::min(previous + Adjustment, Semaphore->Limit);
    dispatcher_notify();
    return previous;
}

void NTAPI ExInitializeFastMutex(PFAST_MUTEX FastMutex) {
    KeInitializeMutex(&FastMutex->Mutex, 0);
}

void NTAPI ExAcquireFastMutex(PFAST_MUTEX FastMutex) {
    KIRQL old = KeGetCurrentIrql();
    KeWaitForSingleObject(&FastMutex->Mutex, Executive, KernelMode, FALSE, NULL);
    // Stored only once the mutex is owned, since until then the field holds the level that the
    // previous owner has yet to restore.
    FastMutex->OldIrql = old;
    set_irql(APC_LEVEL);
}

void NTAPI ExReleaseFastMutex(PFAST_MUTEX FastMutex) {
    // Read before the release, because the next owner may overwrite OldIrql as soon as the mutex
    // is free.
    KIRQL old = FastMutex->OldIrql;
    KeReleaseMutex(&FastMutex->Mutex, FALSE);
    set_irql(old);
}

NTSTATUS NTAPI KeWaitForMultipleObjects(ULONG Count, PVOID Object[], WAIT_TYPE WaitType,
                                        KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN,
                                        PLARGE_INTEGER Timeout, PKWAIT_BLOCK) {
    // A zero time-out only polls and is therefore accepted up to DISPATCH_LEVEL; a wait that may
    // sleep needs APC_LEVEL or below.
    check_irql_at_most(is_zero_timeout(Timeout) ? DISPATCH_LEVEL : APC_LEVEL,
                       "KeWaitForMultipleObjects");
    std::unique_lock guard(dispatcher_mutex());
    // Gives the index of the satisfied object, or -1. For WaitAny the lowest ready index wins and
    // only that object is taken.
    auto ready = [&]() -> LONG {
        if (WaitType == WaitAny) {
            for (ULONG i = 0; i < Count; i++)
                if (try_take(static_cast<DISPATCHER_HEADER*>(Object[i])))
                    return (LONG)i;
            return -1;
        }
        // WaitAll checks everything before taking anything, so a failed attempt consumes no
        // signal. Both passes run under the dispatcher mutex, so the state cannot change between
        // them.
        for (ULONG i = 0; i < Count; i++) {
            auto* h = static_cast<DISPATCHER_HEADER*>(Object[i]);
            // A mutex held by this thread has SignalState 0 but can still be taken again.
            bool mine = h->Type == kTypeMutex && h->Owner == current_owner();
            if (h->SignalState <= 0 && !mine)
                return -1;
        }
        for (ULONG i = 0; i < Count; i++)
            try_take(static_cast<DISPATCHER_HEADER*>(Object[i]));
        return 0;
    };
    // Computed once, so wake-ups meant for other objects do not lengthen the wait.
    auto deadline = Timeout ? deadline_of(Timeout) : std::chrono::steady_clock::time_point::max();
    for (;;) {
        LONG index = ready();
        if (index >= 0)
            return STATUS_WAIT_0 + index;
        if (!Timeout) {
            dispatcher_cv().wait(guard);
        } else if (dispatcher_cv().wait_until(guard, deadline) == std::cv_status::timeout) {
            // One last try, as a signal may have arrived together with the deadline.
            index = ready();
            return index >= 0 ? STATUS_WAIT_0 + index : STATUS_TIMEOUT;
        }
    }
}

NTSTATUS NTAPI KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason,
                                     KPROCESSOR_MODE WaitMode, BOOLEAN Alertable,
                                     PLARGE_INTEGER Timeout) {
    auto* h = static_cast<DISPATCHER_HEADER*>(Object);
    if (h->Type == kTypeUserEvent) {
        check_irql_at_most(is_zero_timeout(Timeout) ? DISPATCH_LEVEL : APC_LEVEL,
                           "KeWaitForSingleObject");
        return wait_user_event(reinterpret_cast<UserEventRef*>(Object), Timeout);
    }
    // With a single object the satisfied index is 0, so success is STATUS_WAIT_0.
    PVOID objects[1] = {Object};
    return KeWaitForMultipleObjects(1, objects, WaitAny, WaitReason, WaitMode, Alertable, Timeout,
                                    NULL);
}

NTSTATUS NTAPI KeDelayExecutionThread(KPROCESSOR_MODE, BOOLEAN, PLARGE_INTEGER Interval) {
    check_irql_at_most(APC_LEVEL, "KeDelayExecutionThread");
    // Interval is read unconditionally and must not be NULL. No dispatcher lock is held while
    // sleeping.
    std::this_thread::sleep_until(deadline_of(Interval));
    return STATUS_SUCCESS;
}
