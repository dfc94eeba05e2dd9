#include "checker.h"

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
