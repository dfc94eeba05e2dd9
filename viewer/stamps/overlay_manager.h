// COverlayManager: burns the capture date, a message and the frame's time stamp into saved
// pictures, as a block of up to three lines at one of six positions.
#pragma once

#include "stamps/overlay.h"

#include "capture/capture_frame.h"
#include "panels/capture_mode_options.h"

// Where the block goes (CaptureModeOptions::Position).
enum : DWORD {
    STAMP_TOP_LEFT = 0,
    STAMP_TOP_CENTRE = 1,
    STAMP_TOP_RIGHT = 2,
    STAMP_BOTTOM_LEFT = 3,
    STAMP_BOTTOM_CENTRE = 4,
    STAMP_BOTTOM_RIGHT = 5,
};

class COverlayManager {
public:
    // picture holds the record's Height rows of stride bytes, Width pixels of bytesPerPixel.
    // False for a byte width the glyph cache has no masks for.
    BOOL Draw(BYTE* picture, int stride, const CCaptureFrame& record,
              const CaptureModeOptions& options, int bytesPerPixel);

    COverlay m_Date;
    COverlay m_TimeStamp;
    COverlay m_Message;
};
