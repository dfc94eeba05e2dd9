// The packed value of one pixel of the raw copy: Y | Cr << 16 | Cb << 32 (R, G, B for RGB).
#include "frame/main_frame.h"
#include "view/child_view.h"

namespace {

ULONGLONG Sample(ULONGLONG word, int index) {
    // Six 10-bit samples fill bits 0 to 59 of a word; index 5 is bits 50 to 59.
    return (word >> (10 * index)) & 0x3FF;
}

} // namespace

// Returns -1 when there is no value. A packed value reaches bit 41 at most, so a real one is never
// negative.
LONGLONG CChildView::GetPixelValue(CPoint point) const {
    CMainFrame* pFrame = MainFrame();
    if (!pFrame || !pFrame->m_Holder.m_pRaw)
        return -1;
    const CFrameHolder& h = pFrame->m_Holder;
    const ORVSDI_CameraStatus& status = h.m_CameraData.CameraStatus;
    if (point.x < 0 || point.y < 0 || point.x >= status.Width || point.y >= status.Height)
        return -1;
    ULONGLONG row = ULONGLONG(point.y);
    if (status.Mode == CAMERA_MODE_INTERLACED)
        row = point.y % 2 == 0 ? ULONGLONG(point.y / 2)
                               : status.Height / 2 + ULONGLONG((point.y - 1) / 2);
    const ULONGLONG line = row * h.m_nRawLineBytes;
    // Every byte read must lie inside its line and inside the raw copy: a 10-bit neighbour group
    // past the line's end, or a geometry changed since the copy, gives no value.
    auto fits = [&](ULONGLONG offset, ULONGLONG bytes) {
        return offset + bytes <= h.m_nRawLineBytes && line + offset + bytes <= h.m_nRawSize;
    };
    const BYTE* p = h.m_pRaw + line;
    const ULONGLONG x = ULONGLONG(point.x);
    switch (h.m_CameraData.PixelFormat) {
    case PIXEL_FORMAT_YCRCB_16BIT: {
        // Two pixels share four bytes, Y0 Cb Y1 Cr: x = 5 reads from byte 8 and takes q[2] as its
        // Y.
        const ULONGLONG at = 4 * (x / 2);
        if (!fits(at, 4))
            return -1;
        const BYTE* q = p + at;
        const ULONGLONG y = x % 2 == 0 ? q[0] : q[2];
        return LONGLONG(y | ULONGLONG(q[3]) << 16 | ULONGLONG(q[1]) << 32);
    }
    case PIXEL_FORMAT_RGB_24BIT: {
        const ULONGLONG at = 3 * x;
        if (!fits(at, 3))
            return -1;
        const BYTE* q = p + at;
        // The bytes lie in the order B, G, R, so R comes from q[2].
        return LONGLONG(ULONGLONG(q[2]) | ULONGLONG(q[1]) << 16 | ULONGLONG(q[0]) << 32);
    }
    case PIXEL_FORMAT_YCRCB_20BIT: {
        // Each 8-byte word holds the Y of three pixels, but chroma is shared by pairs, so the
        // layout repeats every two words: Y0 Cb0 Y1 Cr0 Y2 Cb2, then Y3 Cr2 Y4 Cb4 Y5 Cr4.
        const ULONGLONG g = x / 3;
        const int e = int(x % 3);
        auto word = [&](ULONGLONG group, ULONGLONG& out) {
            if (!fits(8 * group, 8))
                return false;
            memcpy(&out, p + 8 * group, 8);
            return true;
        };
        ULONGLONG w = 0, other = 0;
        if (!word(g, w))
            return -1;
        ULONGLONG y = 0, cr = 0, cb = 0;
        if (g % 2 == 0) {
            if (e < 2) {
                y = Sample(w, e == 0 ? 0 : 2);
                cb = Sample(w, 1);
                cr = Sample(w, 3);
            } else {
                // This pair straddles two words: x = 8 gives g = 2 and e = 2, with Y and Cb in
                // word 2 and Cr in word 3.
                if (!word(g + 1, other))
                    return -1;
                y = Sample(w, 4);
                cb = Sample(w, 5);
                cr = Sample(other, 1);
            }
        } else if (e == 0) {
            // The second pixel of a straddling pair: its Cb is the last sample of the previous
            // word.
            if (!word(g - 1, other))
                return -1;
            y = Sample(w, 0);
            cr = Sample(w, 1);
            cb = Sample(other, 5);
        } else {
            y = Sample(w, e == 1 ? 2 : 4);
            cb = Sample(w, 3);
            cr = Sample(w, 5);
        }
        return LONGLONG(y | cr << 16 | cb << 32);
    }
    default:
        return -1;
    }
}
