/*
 * Turns a record into a picture with two decoder calls: one without an output to learn the stride,
 * one into a buffer kept between calls. The returned pointer belongs to the buffer, and the next
 * Decode may overwrite or replace what it points to.
 */
#include "capture/decode_buffer.h"

#include "live/frame_holder.h"

BYTE* CDecodeBuffer::Decode(const CCaptureFrame& record, DWORD outFormat, int* pStride) {
    const void* raw = record.m_FrameInfo.lpRawBuffer;
    // The decoder is given no length, so short data must be turned away here.
    if (!raw || CFrameHolder::DecodeInputBytes(record.m_CameraData) > record.m_FrameInfo.dwRawSize)
        return nullptr;
    *pStride = 0; // the size query answers with the stride
    ORVSDI_Decode(&record.m_CameraData, raw, nullptr, pStride, outFormat, &record.m_Csc,
                  record.m_pLut);
    const SIZE_T size = SIZE_T(record.m_CameraData.CameraStatus.Height) * SIZE_T(*pStride);
    if (*pStride <= 0 || size == 0)
        return nullptr;
    if (size > m_nSize) {
        Free();
        m_pData = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
        // A failed allocation leaves size 0, so the next record tries again.
        m_nSize = m_pData ? size : 0;
    }
    if (!m_pData || ORVSDI_Decode(&record.m_CameraData, raw, m_pData, pStride, outFormat,
                                  &record.m_Csc, record.m_pLut) != ORVSDI_STATUS_OK)
        return nullptr;
    return m_pData;
}

void CDecodeBuffer::Free() {
    if (m_pData)
        VirtualFree(m_pData, 0, MEM_RELEASE);
    m_pData = nullptr;
    m_nSize = 0;
}
