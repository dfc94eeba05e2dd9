/*
 * Keeps the state behind the host functions a module calls and builds the records passed to it.
 * The constructor fills the function tables and publishes the object through one global pointer,
 * where the callbacks find it; the destructor withdraws it and frees leftover blocks. The records
 * point into this object, so it must outlive their use. Blocks and call counts are shared between
 * threads under lock_, and the getters return copies.
 */
#include "host_callbacks.h"
#include "services.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace velm::premierehost {
namespace {

std::atomic<HostServices*> g_active{nullptr};

} // namespace

// The thread that constructs the services becomes the host thread, against which later calls are
// counted.
HostServices::HostServices(int32_t interface_version)
    : interface_version_(interface_version), host_thread_(std::this_thread::get_id()) {
    install_callbacks(memory_table_, notice_, access_, error_suite_);
    memory_.version = 1;
    memory_.table = &memory_table_;
    access_.version = 1;
    access_.notice = &notice_;
    g_active.store(this);
}

// Blocks the module never freed stay counted until here, then go.
HostServices::~HostServices() {
    HostServices* self = this;
    // Clears the pointer only if it still names this object, so newer services made in the
    // meantime stay active. The exchange writes to its first argument on failure, hence the local
    // copy of this.
    g_active.compare_exchange_strong(self, nullptr);
    for (auto& [block, size] : blocks_)
        std::free(block);
}

HostServices* HostServices::active() {
    return g_active.load();
}

std::unique_ptr<RecStdParams> HostServices::standard() {
    auto params = std::make_unique<RecStdParams>();
    params->interface_version = interface_version_;
    params->memory = &memory_;
    params->host = &access_;
    return params;
}

std::unique_ptr<RecOpenParams> HostServices::open_params(const int32_t* settings) {
    auto params = std::make_unique<RecOpenParams>();
    params->host_data = 0x5645'4C4D'4F52'4100ull; // any value; the module keeps it
    params->context = context();
    params->settings = settings;
    params->size_report = size_report_callback();
    params->show_dialog = 1;
    return params;
}

std::unique_ptr<RecPrepParams> HostServices::prep_params(const std::u16string& file, bool video,
                                                         bool audio) {
    auto params = std::make_unique<RecPrepParams>();
    params->record_video = video ? 1 : 0;
    params->record_audio = audio ? 1 : 0;
    // Leaves the last place of the array untouched. The record starts zeroed, so the name always
    // ends in a zero, and a longer one is cut.
    const size_t length = std::min(file.size(), std::size(params->file_name) - 1);
    std::copy_n(file.begin(), length, params->file_name);
    params->status = status_callback();
    params->start = start_callback();
    return params;
}

HostMemory HostServices::outstanding() const {
    std::lock_guard guard(lock_);
    HostMemory memory;
    for (const auto& [block, size] : blocks_) {
        ++memory.blocks;
        memory.bytes += size;
    }
    return memory;
}

void HostServices::free_block(void* block) {
    std::lock_guard guard(lock_);
    auto it = blocks_.find(block);
    // A pointer that is not in blocks_, whether foreign or already freed, is only counted and
    // never reaches std::free.
    if (it == blocks_.end()) {
        ++calls_.counts["free_unknown"].host_thread;
        return;
    }
    std::free(block);
    blocks_.erase(it);
}

void HostServices::refuse_allocations(bool refuse) {
    std::lock_guard guard(lock_);
    refuse_ = refuse;
}

int32_t HostServices::last_status_answer() const {
    std::lock_guard guard(lock_);
    return last_status_answer_;
}

int32_t HostServices::last_start_answer() const {
    std::lock_guard guard(lock_);
    return last_start_answer_;
}

HostCalls HostServices::calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

CallCount HostServices::count(const std::string& function) const {
    std::lock_guard guard(lock_);
    // Looks up with find, as operator[] would add an entry and cannot be used on a const map.
    auto it = calls_.counts.find(function);
    return it == calls_.counts.end() ? CallCount{} : it->second;
}

} // namespace velm::premierehost
