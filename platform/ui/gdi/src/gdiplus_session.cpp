// GDI+ sessions: a count of started ones, each token naming one.
#include "gdiplus_objects.h"

#include <atomic>

namespace velm::ui::gdi {
namespace {
std::atomic<int> g_sessions{0};
} // namespace

bool gdiplus_started() {
    return g_sessions.load() > 0;
}

} // namespace velm::ui::gdi

namespace Gdiplus {

Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                             GdiplusStartupOutput*) {
    if (!token || !input || input->GdiplusVersion != 1)
        return InvalidParameter;
    *token = ULONG_PTR(++velm::ui::gdi::g_sessions);
    return Ok;
}

void WINAPI GdiplusShutdown(ULONG_PTR token) {
    if (token == 0)
        return;
    int sessions = velm::ui::gdi::g_sessions.load();
    while (sessions > 0 &&
           !velm::ui::gdi::g_sessions.compare_exchange_weak(sessions, sessions - 1)) {
    }
}

} // namespace Gdiplus
