// Icons and cursors: handle-table entries holding their picture, for whoever draws them.
#pragma once

#include "velm/win32/object.h"
#include "velm_resources.h"

#include <QImage>
#include <QPoint>

#include <optional>

namespace velm::ui {

class Icon final : public win32::Object {
public:
    QImage image; // ARGB32
    QPoint hot_spot;
    bool is_cursor = false;
    std::optional<Qt::CursorShape> shape; // a system cursor
    bool shared = false;                  // system icons and cursors are never destroyed
};

std::shared_ptr<Icon> icon_of(HICON icon);

} // namespace velm::ui
