// The functions the host hands a module: memory, suites, the capture's callbacks. Each finds the
// active services and counts its call with the thread it came on.
#include "services.h"

#include <cstdlib>
#include <cstring>

namespace velm::premierehost {

// Static functions, since the module calls through plain pointers that carry no object; as a
// friend of HostServices they reach its private state. The lookup through services() takes and
// releases lock_ inside counted(), and the mutex is not recursive, so a callback may lock only
// after services() or capture() has returned.
struct Callbacks {
    static HostServices* services(const char* function) {
        HostServices* s = HostServices::active();
        if (s)
            s->counted(function);
        return s;
    }

    // A callback of the capture carries the context the host gave at the open.
    static HostServices* capture(const char* function, void* context) {
        HostServices* s = services(function);
        // A wrong context is counted but not refused: the call goes on with the active services.
        // The pointer is only compared, never followed.
        if (s && context != s->context()) {
            std::lock_guard guard(s->lock_);
            ++s->calls_.bad_context;
        }
        return s;
    }

    static void* alloc(uint32_t size) {
        HostServices* s = services("alloc");
        if (!s)
            return nullptr;
        std::lock_guard guard(s->lock_);
        if (s->refuse_)
            return nullptr;
        // A request for 0 bytes still gets a block of its own, but is entered with size 0, so
        // outstanding() shows one block more and no more bytes.
        void* block = std::calloc(1, size ? size : 1);
        if (block)
            s->blocks_[block] = size;
        return block;
    }

    static void free(void* block) {
        HostServices* s = services("free");
        if (s && block)
            s->free_block(block);
    }

    static int32_t status(void* context, const char* text, int32_t counter) {
        HostServices* s = capture("status", context);
        if (!s)
            return 0;
        // Asked before lock_ is taken, so the handler may itself call locking members such as
        // calls() without a deadlock.
        const int32_t answer = s->status_answer ? s->status_answer(text, counter) : 0;
        std::lock_guard guard(s->lock_);
        // A call without text is still answered and counted by function. Filling both lists
        // together keeps them the same length, so entry i of one belongs to entry i of the other.
        if (text) {
            s->calls_.status_counters.push_back(counter);
            s->calls_.status_texts.emplace_back(text);
        }
        s->last_status_answer_ = answer;
        return answer;
    }

    static int32_t start(void* context, void*, void*, void*) {
        HostServices* s = capture("start", context);
        if (!s)
            return 0;
        std::lock_guard guard(s->lock_);
        s->last_start_answer_ = s->start_answer;
        return s->start_answer;
    }

    static int32_t size_report(void* context, int32_t, int32_t, int32_t width, int32_t height,
                               const int32_t* rate, int32_t) {
        HostServices* s = capture("size_report", context);
        if (!s)
            return 0;
        std::lock_guard guard(s->lock_);
        SizeReport& r = s->calls_.last_size;
        r.width = width;
        r.height = height;
        // Without a rate the one from an earlier report stays, while width and height are
        // replaced. A rate that is given must hold three values, as that many are copied.
        if (rate)
            std::memcpy(r.rate, rate, sizeof r.rate);
        return 0;
    }

    static void notice(RecHostNotice*) { services("notice"); }

    static int32_t acquire(const char* name, int32_t version, const void** suite) {
        HostServices* s = services("acquire");
        // In this function and release(), 1 means failure and 0 success. Once past this test,
        // *suite is null unless the name and version both match. The suite handed out is a member
        // of the services, so it lives only as long as they do.
        if (!s || !suite)
            return 1;
        *suite = nullptr;
        if (!name || std::strcmp(name, REC_ERROR_SUITE_NAME) != 0 ||
            version != REC_ERROR_SUITE_VERSION)
            return 1;
        std::lock_guard guard(s->lock_);
        *suite = &s->error_suite_;
        ++s->calls_.suites_held;
        return 0;
    }

    static int32_t release(const char* name, int32_t version) {
        HostServices* s = services("release");
        if (!s || !name || std::strcmp(name, REC_ERROR_SUITE_NAME) != 0 ||
            version != REC_ERROR_SUITE_VERSION)
            return 1;
        std::lock_guard guard(s->lock_);
        // A release with nothing held is refused, which keeps suites_held from going below zero.
        if (s->calls_.suites_held == 0)
            return 1;
        --s->calls_.suites_held;
        return 0;
    }

    static int32_t report_error(int32_t, const WCHAR*, const WCHAR*) {
        services("report_error");
        return 0;
    }
};

void HostServices::counted(const char* function) {
    std::lock_guard guard(lock_);
    // The first call of a function creates its entry with both counts at zero.
    CallCount& count = calls_.counts[function];
    if (on_host_thread())
        ++count.host_thread;
    else
        ++count.other_threads;
}

void install_callbacks(RecMemoryTable& memory, RecHostNotice& notice, RecHostAccess& access,
                       RecErrorSuite& error_suite) {
    memory.alloc = &Callbacks::alloc;
    memory.free = &Callbacks::free;
    notice.notify = &Callbacks::notice;
    access.acquire = &Callbacks::acquire;
    access.release = &Callbacks::release;
    error_suite.report = &Callbacks::report_error;
}

RecStatusFn status_callback() {
    return &Callbacks::status;
}
RecStartFn start_callback() {
    return &Callbacks::start;
}
RecSizeReportFn size_report_callback() {
    return &Callbacks::size_report;
}

} // namespace velm::premierehost
