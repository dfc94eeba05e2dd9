#include "capture/capture_frame.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

LPVOID VirtualAllocate(SIZE_T size) {
    return VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE);
}

std::atomic<CaptureAllocator> g_pfnAllocate{VirtualAllocate};

} // namespace

void SetCaptureAllocator(CaptureAllocator pfnAllocate) {
    g_pfnAllocate = pfnAllocate ? pfnAllocate : VirtualAllocate;
}

CCaptureFrame::CCaptureFrame(const ORVSDI_FrameInfo& info, const ORVSDI_CameraData& camera,
                             DWORD nKind, const ORVSDI_CSC& csc, const ORVSDI_LUT* pLut)
    : m_FrameInfo(info), m_CameraData(camera), m_Csc(csc),
      m_pLut(pLut ? new ORVSDI_LUT(*pLut) : nullptr), m_nKind(nKind) {
    GetLocalTime(&m_CaptureTime);
    // An empty block still gets a copy, so that a null copy always means no memory.
    m_FrameInfo.lpRawBuffer = g_pfnAllocate.load()(std::max<SIZE_T>(info.dwRawSize, 1));
    if (m_FrameInfo.lpRawBuffer && info.lpRawBuffer)
        memcpy(m_FrameInfo.lpRawBuffer, info.lpRawBuffer, info.dwRawSize);
}

CCaptureFrame::~CCaptureFrame() {
    if (m_FrameInfo.lpRawBuffer)
        VirtualFree(m_FrameInfo.lpRawBuffer, 0, MEM_RELEASE);
    delete m_pLut;
}
