// CreateThread and the thread functions. A new thread reports its id before CreateThread
// returns; it ends by running the end-of-thread sequence and then signalling its handle.
#include "sync_internal.h"
#include "thread_internal.h"

#include "velm/win32/threads.h"

#include <climits>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace velm::win32 {
namespace {

// Set by thread_main for threads from CreateThread, and on first use by current_thread_object for
// others.
thread_local std::shared_ptr<Thread> t_self;

// Carries the arguments into the new thread. thread_main takes ownership once the thread has
// started; if starting fails, CreateThread still owns the block and deletes it.
struct StartBlock {
    std::shared_ptr<Thread> thread;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

// Ends the thread on every way out of its routine, ExitThread's unwinding included.
struct ThreadEnd {
    Thread& thread;
    ~ThreadEnd() {
        // Runs before ended is set, so whoever sees the handle signalled finds the thread's
        // mutexes already abandoned and its exit actions done.
        finish_current_thread();
        {
            std::lock_guard lock(dispatcher_lock());
            thread.ended = true;
        }
        notify_waiters();
    }
};

void* thread_main(void* arg) {
    std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(arg));
    t_self = start->thread;
    Thread& thread = *start->thread;
    {
        // The id is published before the wait for resumption, because CreateThread blocks until it
        // is non-zero, also for a thread created suspended. Waiting on the condition variable
        // releases the dispatcher lock, so ResumeThread can lower the count.
        std::unique_lock lock(dispatcher_lock());
        thread.id = current_thread_id();
        dispatcher_cv().notify_all();
        dispatcher_cv().wait(lock, [&] { return thread.suspend_count == 0; });
    }
    ThreadEnd end{thread};
    DWORD code = start->routine(start->parameter);
    // Declared after end and so destroyed before it: the dispatcher lock is free again when
    // ThreadEnd's destructor takes it. The exit code is in place before ended turns true.
    std::lock_guard lock(dispatcher_lock());
    thread.exit_code = code;
    return nullptr;
}

// Accepts -2 to 2 and the two outer values -15 and 15; a value between, such as 5, is refused.
bool valid_priority(int priority) {
    return (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
           priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
}

// The pseudo handle from GetCurrentThread is not in the handle table, so it is resolved first, to
// the caller's own object. Failure sets the last error, which callers rely on when they just
// return.
std::shared_ptr<Thread> lookup_thread(HANDLE handle) {
    if (handle == GetCurrentThread())
        return current_thread_object();
    auto thread = lookup_handle_as<Thread>(handle);
    if (!thread)
        SetLastError(ERROR_INVALID_HANDLE);
    return thread;
}

// Raises the request to the pthread minimum, then rounds up to whole pages: with 4096-byte pages,
// 100000 becomes 25 pages, 102400 bytes.
size_t stack_size_for(SIZE_T requested) {
    long page = sysconf(_SC_PAGESIZE);
    size_t size = std::max<size_t>(requested, PTHREAD_STACK_MIN);
    return (size + size_t(page) - 1) / size_t(page) * size_t(page);
}

bool start_thread(StartBlock* start, SIZE_T stack_size) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nothing joins these threads; their end is reported through the Thread object, so they are
    // detached and the system reclaims them by itself.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stack_size != 0)
        pthread_attr_setstacksize(&attr, stack_size_for(stack_size));
    pthread_t native;
    int rc = pthread_create(&native, &attr, &thread_main, start);
    pthread_attr_destroy(&attr);
    return rc == 0;
}

} // namespace

// Needs no lock to create the object, since t_self belongs to the calling thread and nobody else
// can see the new object yet.
std::shared_ptr<Thread> current_thread_object() {
    if (!t_self) {
        t_self = std::make_shared<Thread>();
        t_self->id = current_thread_id();
    }
    return t_self;
}

// Unlike lookup_thread, sets no last error of its own when the handle does not resolve.
std::shared_ptr<Waitable> lookup_waitable(HANDLE handle) {
    if (handle == GetCurrentThread())
        return current_thread_object();
    return lookup_handle_as<Waitable>(handle);
}

} // namespace velm::win32

using namespace velm::win32;

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<Thread>();
    // Written without the lock because the thread does not exist yet and the object has not been
    // shared.
    thread->suspend_count = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
    // The handle is made before the thread, so a failure here leaves no running thread to undo.
    HANDLE handle = insert_handle(thread);
    if (!handle)
        return nullptr;
    auto* start = new StartBlock{thread, lpStartAddress, lpParameter};
    if (!start_thread(start, dwStackSize)) {
        delete start;
        remove_handle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::unique_lock lock(dispatcher_lock());
    // The wait also guarantees that the id is valid for the caller on return. From here on start
    // belongs to the new thread and must not be touched.
    dispatcher_cv().wait(lock, [&] { return thread->id != 0; });
    if (lpThreadId)
        *lpThreadId = thread->id;
    return handle;
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
    auto thread = lookup_thread(hThread);
    if (!thread)
        return DWORD(-1);
    DWORD previous;
    {
        std::lock_guard lock(dispatcher_lock());
        // Returns the count before the call: 1 for a thread created suspended and resumed once, 0
        // for one that was not suspended, whose count stays at 0.
        previous = thread->suspend_count;
        if (previous > 0)
            --thread->suspend_count;
    }
    notify_waiters();
    return previous;
}

// The code is stored first because unwinding skips the assignment at the end of thread_main. The
// inner scope releases the lock and the reference before pthread_exit, whose unwinding runs
// ThreadEnd, which locks again.
void WINAPI ExitThread(DWORD dwExitCode) {
    {
        auto self = current_thread_object();
        std::lock_guard lock(dispatcher_lock());
        self->exit_code = dwExitCode;
    }
    pthread_exit(nullptr);
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto thread = lookup_thread(hThread);
    if (!thread)
        return FALSE;
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The ended flag decides, not the stored code: a thread inside ExitThread has already saved
    // its code but still reads as STILL_ACTIVE until its end sequence has run.
    std::lock_guard lock(dispatcher_lock());
    *lpExitCode = thread->ended ? thread->exit_code : STILL_ACTIVE;
    return TRUE;
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
    auto thread = lookup_thread(hThread);
    if (!thread)
        return FALSE;
    if (!valid_priority(nPriority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(dispatcher_lock());
    // The value is recorded for GetThreadPriority to return; no scheduling call is made here.
    thread->priority = nPriority;
    return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
    auto thread = lookup_thread(hThread);
    if (!thread)
        return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard lock(dispatcher_lock());
    return thread->priority;
}

// Returns TRUE whether or not another thread ran, as sched_yield does not tell.
BOOL WINAPI SwitchToThread(void) {
    sched_yield();
    return TRUE;
}
