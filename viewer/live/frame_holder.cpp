/*
 * Owns the raw and decoded buffers of one frame and works out the sizes that the grab and decode
 * code needs before it touches them. AllocateRaw creates the raw buffer from the geometry in
 * m_CameraData, and CopyFrom duplicates another holder's raw block. Buffers come from
 * VirtualAlloc, and FreeBytes both releases and clears a pointer, so freeing twice does no harm.
 * Nothing here takes a lock, so callers must serialize access themselves.
 */
#include "live/frame_holder.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

BYTE* AllocateBytes(SIZE_T size) {
    return static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
}

void FreeBytes(BYTE*& p) {
    if (p)
        VirtualFree(p, 0, MEM_RELEASE);
    p = nullptr;
}

// Adding 3 and clearing the low two bits gives the next multiple of 4: 4098 becomes 4100, while
// 4100 stays 4100.
DWORD RoundUp4(DWORD n) {
    return (n + 3) & ~DWORD(3);
}

} // namespace

CFrameHolder::CFrameHolder() {
    for (int i = 0; i < 256; ++i)
        m_Lut.Entries[i] = {BYTE(i), BYTE(i), BYTE(i), BYTE(i)};
    m_CameraData.PixelFormat = PIXEL_FORMAT_RGB_24BIT;
    m_CameraData.TransferMode = TRANSFER_FRAMES;
    // 254 is one of the two standards HasSignal rejects, so a new holder reports no signal until a
    // real status replaces it.
    m_CameraData.CameraStatus.Standard = 254;
    ORVSDI_GetDefaultColorSpaceConverterParams(&m_Csc, 0);
}

CFrameHolder::~CFrameHolder() {
    FreeBuffers();
}

void CFrameHolder::SetRawBuffer(BYTE* p) {
    // The comparison lets CopyFrom hand back the buffer already held without freeing it first.
    if (m_pRaw != p)
        FreeBytes(m_pRaw);
    m_pRaw = p;
}

void CFrameHolder::FreeBuffers() {
    FreeBytes(m_pRaw);
    FreeBytes(m_pDecoded);
}

void CFrameHolder::FreeDecoded() {
    FreeBytes(m_pDecoded);
}

void CFrameHolder::CopyFrom(const CFrameHolder& other) {
    if (!other.m_pRaw) {
        FreeBytes(m_pRaw);
        m_nRawSize = 0;
        m_nRawLineBytes = 0;
        return;
    }
    // A buffer of the same size is reused, which spares an allocation for each copy of an
    // unchanged geometry.
    BYTE* copy =
        other.m_nRawSize == m_nRawSize && m_pRaw ? m_pRaw : AllocateBytes(other.m_nRawSize);
    SetRawBuffer(copy);
    if (!copy) {
        m_nRawSize = 0;
        return;
    }
    memcpy(copy, other.m_pRaw, other.m_nRawSize);
    m_nRawSize = other.m_nRawSize;
    m_nRawLineBytes = other.m_nRawLineBytes;
    m_FrameInfo = other.m_FrameInfo;
}

// Overwrites m_pRaw without freeing it, so the holder must have no raw buffer on entry.
bool CFrameHolder::AllocateRaw(DWORD block_size) {
    const DWORD size = RawSize(m_CameraData, block_size);
    m_pRaw = size ? AllocateBytes(size) : nullptr;
    m_nRawSize = m_pRaw ? size : 0;
    m_nRawLineBytes =
        m_pRaw ? RawLineBytes(m_CameraData.PixelFormat, m_CameraData.CameraStatus.Width) : 0;
    return m_pRaw != nullptr;
}

bool CFrameHolder::HasSignal() const {
    const DWORD standard = m_CameraData.CameraStatus.Standard;
    return standard != 255 && standard != 254 && m_CameraData.CameraStatus.Flags != 0;
}

DWORD CFrameHolder::RawLineBytes(DWORD pixel_format, DWORD width) {
    switch (pixel_format) {
    case PIXEL_FORMAT_YCRCB_20BIT:
        // Six components take 8 bytes and a line has 2 * width of them, rounded up to whole
        // groups: width 1920 gives 3845 / 6 = 640 groups, or 5120 bytes.
        return (2 * width + 5) / 6 * 8;
    case PIXEL_FORMAT_YCRCB_16BIT:
        return 2 * width;
    case PIXEL_FORMAT_RGB_24BIT:
        return 3 * width;
    default:
        return 0;
    }
}

DWORD CFrameHolder::RawSize(const ORVSDI_CameraData& data, DWORD block_size) {
    const bool two_fields =
        data.TransferMode == TRANSFER_FIELDS && data.CameraStatus.Mode == CAMERA_MODE_INTERLACED;
    return two_fields ? 2 * block_size : block_size;
}

ULONGLONG CFrameHolder::DecodeInputBytes(const ORVSDI_CameraData& data) {
    const DWORD width = data.CameraStatus.Width;
    DWORD line = 0;
    switch (data.PixelFormat) {
    case PIXEL_FORMAT_YCRCB_20BIT:
        line = RawLineBytes(PIXEL_FORMAT_YCRCB_20BIT, width);
        break;
    case PIXEL_FORMAT_YCRCB_16BIT:
        line = RoundUp4(2 * width);
        break;
    case PIXEL_FORMAT_RGB_24BIT:
        line = RoundUp4(3 * width);
        break;
    }
    // Widened before the multiplication so that a large geometry cannot wrap in 32 bits and pass
    // the caller's size check.
    return ULONGLONG(line) * data.CameraStatus.Height;
}

DWORD CFrameHolder::AudioBlockBytes(const ORVSDI_FrameInfo& info, DWORD audio_format) {
    ULONGLONG bytes = 0;
    if (audio_format == AUDIO_FORMAT_24BIT)
        bytes = ULONGLONG(info.dwCount) * 6;
    else if (audio_format == AUDIO_FORMAT_16BIT)
        bytes = ULONGLONG(info.dwCount) * 4;
    return DWORD(std::min<ULONGLONG>(bytes, info.dwRawSize));
}
