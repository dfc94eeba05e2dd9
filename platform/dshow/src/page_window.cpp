#include "velm/dshow/page_window.h"

#include <mutex>

namespace velm::dshow {
namespace {

struct Slot {
    std::mutex lock;
    PageWindowHost host;
};

Slot& slot() {
    static auto* s = new Slot;
    return *s;
}

} // namespace

void set_page_window_host(PageWindowHost host) {
    std::lock_guard guard(slot().lock);
    slot().host = std::move(host);
}

PageWindowHost page_window_host() {
    std::lock_guard guard(slot().lock);
    return slot().host;
}

} // namespace velm::dshow
