// The host's services to a record module: its memory functions, its suites and the callbacks of a
// capture, each call counted with the thread it came on, and the records it passes, each in an
// allocation of exactly its size. The functions a module calls have no context of their own, so
// one set of services is active at a time: the last one made.
#pragma once

#include "velm_recmod.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velm::premierehost {

// Calls of one host function: on the host's thread and on any other.
struct CallCount {
    unsigned host_thread = 0;
    unsigned other_threads = 0;

    unsigned total() const { return host_thread + other_threads; }
};

struct SizeReport {
    int32_t width = 0, height = 0;
    int32_t rate[3] = {};
};

// What the module did with the host's functions.
struct HostCalls {
    std::map<std::string, CallCount> counts; // by function: "alloc", "status", ...
    std::vector<int32_t> status_counters;    // the counter of each status call with a text
    std::vector<std::string> status_texts;
    SizeReport last_size;
    int suites_held = 0;      // acquired and not yet released
    unsigned bad_context = 0; // callbacks with another context than the host gave
};

struct HostMemory {
    size_t blocks = 0;
    size_t bytes = 0;
};

class HostServices {
public:
    // The services of a host speaking `interface_version`; they become the active ones.
    explicit HostServices(int32_t interface_version);
    ~HostServices();
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    int32_t interface_version() const { return interface_version_; }
    bool on_host_thread() const { return std::this_thread::get_id() == host_thread_; }

    // Records for one call, zeroed, in allocations of exactly their size.
    std::unique_ptr<RecStdParams> standard();
    std::unique_ptr<RecOpenParams> open_params(const int32_t* settings);
    std::unique_ptr<RecPrepParams> prep_params(const std::u16string& file, bool video, bool audio);

    // The context every callback gets back.
    void* context() { return this; }

    // Host memory: what the module has not freed, and a block the host frees itself.
    HostMemory outstanding() const;
    void free_block(void* block);
    // While set, the allocator answers NULL.
    void refuse_allocations(bool refuse);

    // The answers of the status and start callbacks (0 when unset); the last answer given.
    std::function<int32_t(const char* text, int32_t counter)> status_answer;
    int32_t start_answer = 0;
    int32_t last_status_answer() const;
    int32_t last_start_answer() const;

    HostCalls calls() const;
    // The counts of one host function, as calls().counts has them.
    CallCount count(const std::string& function) const;

    // The active services, or null.
    static HostServices* active();

private:
    friend struct Callbacks;
    void counted(const char* function);

    int32_t interface_version_;
    std::thread::id host_thread_;
    RecMemoryTable memory_table_{};
    RecMemoryFuncs memory_{};
    RecHostNotice notice_{};
    RecHostAccess access_{};
    RecErrorSuite error_suite_{};

    mutable std::mutex lock_; // guards everything below
    HostCalls calls_;
    std::map<void*, size_t> blocks_;
    bool refuse_ = false;
    int32_t last_status_answer_ = 0;
    int32_t last_start_answer_ = 0;
};

} // namespace velm::premierehost
