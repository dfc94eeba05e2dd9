// Bitmaps, icons and cursors from a module's resources or from files. Bitmap resources are
// packed DIBs; icon and cursor resources are PNG images behind a group directory, whose first
// entry is the one used.
#include "icon.h"
#include "resource_registry.h"

#include "../bmp_file.h"
#include "../../gdi/src/dib.h"
#include "../../gdi/src/objects.h"
#include "velm/win32/paths.h"
#include "velm/win32/text.h"

#include <QFile>

#include <cstring>
#include <map>
#include <mutex>

namespace velm::ui {
namespace {

HBITMAP make_bitmap(const QImage& image) {
    // Decoding failures arrive here as a null image, so this one check turns them into an error
    // code.
    if (image.isNull()) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto bitmap = std::make_shared<gdi::Bitmap>(image.width(), image.height());
    bitmap->image = image.convertToFormat(QImage::Format_RGB32);
    return static_cast<HBITMAP>(gdi::insert_object(std::move(bitmap)));
}

// A packed DIB of 24 or 32 bits, checked before any pixel is read.
QImage decode_dib(std::basic_string_view<unsigned char> dib) {
    if (dib.size() < sizeof(BITMAPINFOHEADER))
        return {};
    BITMAPINFOHEADER header;
    // Copied out rather than cast, because resource bytes need not be aligned for the structure.
    std::memcpy(&header, dib.data(), sizeof(header));
    BITMAPINFO info{header, {}};
    auto layout = gdi::dib_layout(&info);
    if (!layout || header.biSize < sizeof(header) ||
        dib.size() - header.biSize < layout->stride * size_t(layout->height))
        return {};
    const unsigned char* bits = dib.data() + header.biSize;
    return gdi::to_xrgb(*layout, 0, 0, layout->width, layout->height, [&](int line) {
        int stored = layout->bottom_up ? layout->height - 1 - line : line;
        return bits + size_t(stored) * layout->stride;
    });
}

HICON insert_icon(std::shared_ptr<Icon> icon) {
    return static_cast<HICON>(win32::insert_handle(std::move(icon)));
}

// The first picture of a group directory (RT_GROUP_ICON or RT_GROUP_CURSOR).
HICON load_icon_resource(HMODULE module, LPCWSTR name, bool cursor) {
    auto group = resource_data(module, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, name);
    // Six bytes of directory header and one 14-byte entry are the least that can name a picture.
    // When the group is empty, the failed lookup has already set its own error, which is kept.
    if (group.size() < 6 + 14) {
        if (!group.empty())
            SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The entry's last two bytes, at 6 + 12 = 18, hold the picture's ordinal: 03 00 means resource
    // 3 of type RT_ICON or RT_CURSOR in the same module.
    WORD entry_id = WORD(group[18] | (group[19] << 8));
    auto data = resource_data(module, cursor ? RT_CURSOR : RT_ICON, MAKEINTRESOURCEW(entry_id));
    // Cursor data puts the hot spot, two 16-bit words, ahead of the picture; icon data starts with
    // the picture itself.
    size_t skip = cursor ? 4 : 0;
    // Also catches a directory that names a picture the module lacks, which is reported as bad
    // data rather than as a missing resource.
    if (data.size() <= skip) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto icon = std::make_shared<Icon>();
    icon->is_cursor = cursor;
    // Bytes 05 00 03 00 give the hot spot (5, 3).
    if (cursor)
        icon->hot_spot = QPoint(data[0] | (data[1] << 8), data[2] | (data[3] << 8));
    icon->image = QImage::fromData(data.data() + skip, int(data.size() - skip))
                      .convertToFormat(QImage::Format_ARGB32);
    // Converting a null image yields a null image, so checking once after the conversion covers
    // undecodable data too.
    if (icon->image.isNull()) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return insert_icon(std::move(icon));
}

struct SystemCursor {
    WORD id;
    Qt::CursorShape shape;
};

// The cursor ids system_icon accepts; any other id fails there with ERROR_RESOURCE_NAME_NOT_FOUND.
constexpr SystemCursor kSystemCursors[] = {
    {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},        {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},     {32646, Qt::SizeAllCursor},      {32642, Qt::SizeFDiagCursor},
    {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor},      {32645, Qt::SizeVerCursor},
    {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
};

// System icons and cursors: one shared entry each, made on first use.
HICON system_icon(LPCWSTR name, bool cursor) {
    // System pictures are known by ordinal alone; a string name has nothing to match.
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    WORD id = WORD(reinterpret_cast<ULONG_PTR>(name));
    static std::mutex mutex;
    // The key includes the kind because icons and cursors share numbers: 32512 is valid as both
    // and needs two separate entries.
    static std::map<std::pair<bool, WORD>, HICON> made;
    // Held from the lookup to the insertion, so that two threads asking for the same picture get
    // one handle. Failed requests return before anything is stored.
    std::lock_guard lock(mutex);
    if (auto it = made.find({cursor, id}); it != made.end())
        return it->second;
    auto icon = std::make_shared<Icon>();
    icon->is_cursor = cursor;
    icon->shared = true;
    if (cursor) {
        auto it = std::find_if(std::begin(kSystemCursors), std::end(kSystemCursors),
                               [id](const SystemCursor& c) { return c.id == id; });
        if (it == std::end(kSystemCursors)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // A system cursor carries a Qt shape and leaves its image null, so whoever draws it has to
        // check `shape` first.
        icon->shape = it->shape;
    } else if (id < 32512 || id > 32516) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    } else {
        // System icons get a fully transparent 32x32 picture, so their handles are valid but draw
        // nothing visible.
        icon->image = QImage(32, 32, QImage::Format_ARGB32);
        icon->image.fill(Qt::transparent);
    }
    return made[{cursor, id}] = insert_icon(std::move(icon));
}

HANDLE load_file(LPCWSTR name, UINT type, UINT flags) {
    // Bitmaps take their own reader and may become DIB sections; the code below handles icons and
    // cursors.
    if (type == IMAGE_BITMAP)
        return bitmap_from_image(read_bmp_file(name), flags & LR_CREATEDIBSECTION);
    QFile file(QString::fromStdString(win32::map_path(std::u16string_view(name)).string()));
    if (!file.open(QIODevice::ReadOnly)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Qt recognises the format from the content, so the file's extension does not matter.
    QImage image = QImage::fromData(file.readAll());
    if (image.isNull()) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto icon = std::make_shared<Icon>();
    icon->is_cursor = type == IMAGE_CURSOR;
    icon->image = image.convertToFormat(QImage::Format_ARGB32);
    return insert_icon(std::move(icon));
}

bool destroy(HICON handle, bool cursor) {
    auto icon = icon_of(handle);
    // Icons and cursors share one class, so the kind is compared as well: DestroyIcon on a cursor
    // handle fails.
    if (!icon || icon->is_cursor != cursor) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Shared entries report success but stay, because system_icon keeps handing out the cached
    // handle.
    return icon->shared || win32::remove_handle(handle);
}

} // namespace

// The returned pointer keeps the picture alive for its holder even if the handle is destroyed
// meanwhile.
std::shared_ptr<Icon> icon_of(HICON icon) {
    return win32::lookup_handle_as<Icon>(icon);
}

} // namespace velm::ui

using namespace velm::ui;
namespace win32 = velm::win32;

HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
    auto data = resource_data(hInstance, RT_BITMAP, lpBitmapName);
    if (data.empty())
        return nullptr;
    return make_bitmap(decode_dib(data));
}

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
    return hInstance ? load_icon_resource(hInstance, lpIconName, false)
                     : system_icon(lpIconName, false);
}

HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
    return hInstance ? load_icon_resource(hInstance, lpCursorName, true)
                     : system_icon(lpCursorName, true);
}

HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int, int, UINT fuLoad) {
    // The three kinds are numbered from 0 to IMAGE_CURSOR, so one upper bound rejects the rest.
    if (!name || type > IMAGE_CURSOR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Tested before the kinds below, so `hInst` plays no part when loading from a file.
    if (fuLoad & LR_LOADFROMFILE)
        return load_file(name, type, fuLoad);
    if (type == IMAGE_BITMAP)
        return LoadBitmapW(hInst, name);
    // With a null instance these two return system pictures, whereas the bitmap branch above
    // searches the main module's resources.
    return type == IMAGE_ICON ? LoadIconW(hInst, name) : LoadCursorW(hInst, name);
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
    return destroy(hIcon, false);
}

BOOL WINAPI DestroyCursor(HCURSOR hCursor) {
    return destroy(hCursor, true);
}
