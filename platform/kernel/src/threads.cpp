// System threads: PsCreateSystemThread, PsTerminateSystemThread and thread objects that waits
// see signalled when the thread ends.
#include "irql.h"
#include "kernel_handles.h"
#include "objects.h"

#include <memory>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace velm::kernel {
namespace {

// Stays null on threads that did not start in thread_main; KeGetCurrentThread then returns the
// per-thread t_foreign_thread.
thread_local KThreadObject* t_current_thread;
thread_local KThreadObject t_foreign_thread; // identity of threads the kernel did not create

// Owns one reference to the thread object, so the object outlives the running thread for as long
// as the handle object exists.
class ThreadHandle final : public KernelHandle {
public:
    explicit ThreadHandle(KThreadObject* thread) : thread_(thread) {}
    ~ThreadHandle() override { ObDereferenceObject(thread_); }
    KThreadObject* thread() const { return thread_; }

private:
    KThreadObject* thread_;
};

struct StartBlock {
    KThreadObject* thread;
    PKSTART_ROUTINE routine;
    PVOID context;
};

// Marks the thread ended however it leaves (return or PsTerminateSystemThread's unwinding).
struct EndMark {
    KThreadObject* thread;
    ~EndMark() {
        {
            // The signal state changes and waiters are notified under the same dispatcher mutex.
            std::lock_guard guard(dispatcher_mutex());
            thread->Header.SignalState = 1;
            dispatcher_notify();
        }
        // The running thread's reference goes last, since the object may be freed once it is
        // dropped.
        ObDereferenceObject(thread);
    }
};

void* thread_main(void* arg) {
    // Takes ownership of the block, so it is freed on a normal return and on unwinding alike.
    std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(arg));
    t_current_thread = start->thread;
    set_irql(PASSIVE_LEVEL);
    // Must exist before the routine is called; otherwise a routine that ends through
    // PsTerminateSystemThread would leave its waiters unsignalled.
    EndMark end{start->thread};
    start->routine(start->context);
    return nullptr;
}

} // namespace
} // namespace velm::kernel

using namespace velm::kernel;

NTSTATUS NTAPI PsCreateSystemThread(PHANDLE ThreadHandle, ULONG, POBJECT_ATTRIBUTES, HANDLE,
                                    PCLIENT_ID ClientId, PKSTART_ROUTINE StartRoutine,
                                    PVOID StartContext) {
    if (!ThreadHandle || !StartRoutine)
        return STATUS_INVALID_PARAMETER;
    auto* thread = new KThreadObject;
    thread->Header.Type = kTypeThread;
    // Both references are counted before the thread starts, because it may finish and drop its own
    // before this function returns.
    thread->refs = 2; // the running thread and the handle
    register_ref_object(thread);
    auto handle_object = std::make_shared<velm::kernel::ThreadHandle>(thread);
    auto* start = new StartBlock{thread, StartRoutine, StartContext};
    pthread_t id;
    if (pthread_create(&id, nullptr, thread_main, start) != 0) {
        // thread_main did not run, so the start block and the running thread's reference are
        // released here.
        delete start;
        ObDereferenceObject(thread);
        return STATUS_INSUFFICIENT_RESOURCES; // the handle object releases the other reference
    }
    pthread_detach(id);
    // The thread is already running, so its routine may begin, or even end, before the caller's
    // handle variable is filled in.
    HANDLE h = velm::win32::insert_handle(handle_object);
    if (!h)
        return STATUS_INSUFFICIENT_RESOURCES;
    *ThreadHandle = h;
    if (ClientId) {
        ClientId->UniqueProcess = NULL;
        // The same pthread value that PsGetCurrentThreadId returns inside the new thread.
        ClientId->UniqueThread = (HANDLE)(uintptr_t)id;
    }
    return STATUS_SUCCESS;
}

// The exit status is discarded, and control does not come back to the caller.
NTSTATUS NTAPI PsTerminateSystemThread(NTSTATUS) {
    pthread_exit(nullptr); // unwinds through thread_main, which marks the thread ended
}

// Only records the number and returns the previous one; host scheduling is not changed.
KPRIORITY NTAPI KeSetPriorityThread(PKTHREAD Thread, KPRIORITY Priority) {
    auto* thread = reinterpret_cast<KThreadObject*>(Thread);
    KPRIORITY old = thread->priority;
    thread->priority = Priority;
    return old;
}

PKTHREAD NTAPI KeGetCurrentThread(void) {
    KThreadObject* t = t_current_thread ? t_current_thread : &t_foreign_thread;
    return reinterpret_cast<PKTHREAD>(t);
}

HANDLE NTAPI PsGetCurrentThreadId(void) {
    return (HANDLE)(uintptr_t)pthread_self();
}
HANDLE NTAPI PsGetCurrentProcessId(void) {
    return (HANDLE)(uintptr_t)getpid();
}

namespace velm::kernel {

// ObReferenceObjectByHandle for thread handles.
bool reference_thread_handle(win32::Object* object, PVOID* out) {
    // The cast tells thread handles from other kinds of object. On a mismatch, out is left
    // untouched.
    auto* h = dynamic_cast<ThreadHandle*>(object);
    if (!h)
        return false;
    // The caller receives its own reference, which keeps the thread object valid even if the
    // handle is closed.
    reference_ref_object(h->thread());
    *out = h->thread();
    return true;
}

} // namespace velm::kernel
