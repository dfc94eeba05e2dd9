/*
 * Composes the enabled stamp lines, measures them as one block, picks the block's corner and
 * copies the rows over the picture's pixels, glyph background included. The three overlays live on
 * between calls, so a line is composed again only when its text or byte width changes.
 * RenderLetters must have run before, or the lines come out empty.
 */
#include "stamps/overlay_manager.h"

#include "stamps/letter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The block's top-left corner in a width x height frame.
POINT BlockCorner(DWORD position, int width, int height, int blockWidth, int blockHeight) {
    // In a picture 720 wide, a block 200 wide starts at 260 when centred and at 520 on the right.
    // The lower limit of 0 keeps an oversized block at the left or top edge.
    const int left = 0;
    const int centre = std::max(0, (width - blockWidth) / 2);
    const int right = std::max(0, width - blockWidth);
    const int bottom = std::max(0, height - blockHeight);
    switch (position) {
    case STAMP_TOP_CENTRE:
        return {centre, 0};
    case STAMP_TOP_RIGHT:
        return {right, 0};
    case STAMP_BOTTOM_LEFT:
        return {left, bottom};
    case STAMP_BOTTOM_CENTRE:
        return {centre, bottom};
    case STAMP_BOTTOM_RIGHT:
        return {right, bottom};
    default:
        return {left, 0};
    }
}

} // namespace

BOOL COverlayManager::Draw(BYTE* picture, int stride, const CCaptureFrame& record,
                           const CaptureModeOptions& options, int bytesPerPixel) {
    // The byte width selects a part of the letter table, so other values would index outside it.
    if (bytesPerPixel < 1 || bytesPerPixel > kMaxByteWidth)
        return FALSE;
    const int width = record.m_CameraData.CameraStatus.Width;
    const int height = record.m_CameraData.CameraStatus.Height;

    std::vector<const COverlay*> lines; // date, message, time stamp
    WCHAR text[MAX_PATH];
    if (options.InsertDate) {
        const SYSTEMTIME& t = record.m_CaptureTime;
        swprintf(text, MAX_PATH, u"%04d.%02d.%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay,
                 t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
        m_Date.SetText(text, bytesPerPixel);
        lines.push_back(&m_Date);
    }
    if (options.InsertMessage) {
        // The field may fill its whole length.
        wcsncpy_s(text, options.Message, MAX_PATH - 1);
        m_Message.SetText(text, bytesPerPixel);
        lines.push_back(&m_Message);
    }
    if (options.InsertTimestamp) {
        // Ten digits hold the largest 32-bit value, 4294967295.
        swprintf(text, MAX_PATH, u"%010u", record.m_FrameInfo.dwTimeStamp);
        m_TimeStamp.SetText(text, bytesPerPixel);
        lines.push_back(&m_TimeStamp);
    }

    int blockWidth = 0;
    int blockHeight = 0;
    for (const COverlay* line : lines) {
        blockWidth = std::max(blockWidth, line->m_nWidth);
        blockHeight += line->m_nHeight;
    }
    const POINT corner = BlockCorner(options.Position, width, height, blockWidth, blockHeight);

    int y = corner.y;
    for (const COverlay* line : lines) {
        // Rows below the picture are cut off; once y has passed the bottom the count is zero or
        // negative and nothing is copied.
        const int rows = std::min(line->m_nHeight, height - y);
        const size_t bytes = size_t(std::min(line->m_nWidth, width)) * bytesPerPixel;
        for (int row = 0; row < rows; ++row)
            memcpy(picture + size_t(y + row) * stride + size_t(corner.x) * bytesPerPixel,
                   &line->m_Bits[size_t(row) * line->m_nRowBytes], bytes);
        y += line->m_nHeight;
    }
    return TRUE;
}
