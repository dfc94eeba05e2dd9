/*
 * Keeps driver faults in a list that tests read back, instead of stopping the process. Any thread
 * may add one through report, and readers get a copy taken under the same lock.
 */
#include "checker.h"

#include "wdf_device.h"

#include "velm/win32/debug_output.h"

#include <mutex>

namespace velm::kernel {
namespace {

struct Reports {
    std::mutex lock;
    std::vector<test::Report> list;
};

Reports& reports_store() {
    static auto* r = new Reports; // outlives static destructors that may still report
    return *r;
}

} // namespace

void report(test::ReportKind kind, std::string text) {
    win32::debug_output_narrow("VELM KERNEL CHECK: " + text + "\n");
    auto& r = reports_store();
    std::lock_guard guard(r.lock);
    r.list.push_back({kind, std::move(text)});
}

// A queued request is still reachable through its queue, a cancel routine can end one held
// elsewhere, and a done one needs nothing. What remains has no way to finish at removal.
bool left_pending(const Request& request) {
    return !request.cancel_routine.load() && request.place != RequestPlace::InQueue &&
           request.place != RequestPlace::Done;
}

void report_left_pending_at_removal(size_t count) {
    report(test::ReportKind::PendingAtRemoval,
           std::to_string(count) + " request(s) left pending, not cancelable, at removal");
}

namespace test {

std::vector<Report> reports() {
    auto& r = reports_store();
    std::lock_guard guard(r.lock);
    return r.list;
}

void clear_reports() {
    auto& r = reports_store();
    std::lock_guard guard(r.lock);
    r.list.clear();
}

} // namespace test
} // namespace velm::kernel
