// Until GDI provides HDCs, paint passes have none; GDI's definitions replace these.
#include "velm/ui/surface.h"

namespace velm::ui {

__attribute__((weak)) HDC create_painter_dc(QPainter*) {
    return nullptr;
}

__attribute__((weak)) void release_painter_dc(HDC) {}

} // namespace velm::ui
