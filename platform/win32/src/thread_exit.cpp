// Thread ids and the end-of-thread sequence: a thread-local guard runs it for every thread that
// used the layer, CreateThread threads run it before their handle is signalled.
#include "sync_internal.h"
#include "thread_internal.h"

#include "velm/win32/threads.h"

#include <pthread.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velm::win32 {
namespace {

struct ExitActions {
    std::mutex lock;
    std::vector<std::pair<uint64_t, ThreadExitAction>> actions;
    uint64_t next_id = 1;
};

ExitActions& exit_actions() {
    static auto* a = new ExitActions;
    return *a;
}

void run_exit_sequence(DWORD tid) {
    abandon_owned(tid);
    std::vector<std::pair<uint64_t, ThreadExitAction>> actions;
    {
        auto& a = exit_actions();
        std::lock_guard lock(a.lock);
        actions = a.actions;
    }
    for (auto& [id, action] : actions)
        action(tid);
}

struct ThreadGuard {
    DWORD tid = 0;
    bool finished = false;

    // The main thread's end is the process's end: nothing to hand over.
    ~ThreadGuard() {
        if (tid != 0 && !finished && tid != DWORD(getpid()))
            run_exit_sequence(tid);
    }
};

thread_local ThreadGuard t_guard;

// A forked child's only thread has a new id.
void forget_id_after_fork() {
    t_guard.tid = 0;
}
[[maybe_unused]] const int kAtFork = pthread_atfork(nullptr, nullptr, &forget_id_after_fork);

} // namespace

DWORD current_thread_id() {
    if (t_guard.tid == 0)
        t_guard.tid = DWORD(gettid());
    return t_guard.tid;
}

void finish_current_thread() {
    DWORD tid = current_thread_id();
    if (std::exchange(t_guard.finished, true))
        return;
    run_exit_sequence(tid);
}

uint64_t on_thread_exit(ThreadExitAction action) {
    auto& a = exit_actions();
    std::lock_guard lock(a.lock);
    uint64_t id = a.next_id++;
    a.actions.emplace_back(id, std::move(action));
    return id;
}

void remove_thread_exit_action(uint64_t id) {
    auto& a = exit_actions();
    std::lock_guard lock(a.lock);
    std::erase_if(a.actions, [id](const auto& entry) { return entry.first == id; });
}

} // namespace velm::win32

DWORD WINAPI GetCurrentThreadId(void) {
    return velm::win32::current_thread_id();
}
DWORD WINAPI GetCurrentProcessId(void) {
    return DWORD(getpid());
}
