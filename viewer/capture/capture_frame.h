// CCaptureFrame: one grabbed block queued for the saving thread, with private copies of
// everything needed to decode it later.
#pragma once

#include <ORVSDI.h>

enum : DWORD { CAPTURE_KIND_VIDEO = 0, CAPTURE_KIND_AUDIO = 1 };

// Allocates the copy of a block's bytes (committed, read/write), null when that fails.
using CaptureAllocator = LPVOID (*)(SIZE_T size);
// The allocator of records made from now on; null restores VirtualAlloc (tests make it fail).
// Blocks of released records are reused by later records of the same size only under
// VirtualAlloc; setting an allocator releases the ones kept.
void SetCaptureAllocator(CaptureAllocator pfnAllocate);

class CCaptureFrame {
public:
    // Copies the block's bytes (lpRawBuffer is NULL when that fails) and the table when given.
    CCaptureFrame(const ORVSDI_FrameInfo& info, const ORVSDI_CameraData& camera, DWORD nKind,
                  const ORVSDI_CSC& csc, const ORVSDI_LUT* pLut);
    ~CCaptureFrame();
    CCaptureFrame(const CCaptureFrame&) = delete;
    CCaptureFrame& operator=(const CCaptureFrame&) = delete;

    ORVSDI_FrameInfo m_FrameInfo;
    ORVSDI_CameraData m_CameraData;
    ORVSDI_CSC m_Csc;
    ORVSDI_LUT* m_pLut;
    SYSTEMTIME m_CaptureTime;
    DWORD m_nKind;

private:
    SIZE_T m_nSpareSize = 0; // the block's size when it goes back to the spares, else 0
};
