// CDecodeBuffer: the saving thread's picture buffer. It only grows, is kept from one record to
// the next, and is freed when a capture ends (a timed-out movie hand-off may read it until then).
#pragma once

#include "capture/capture_frame.h"

class CDecodeBuffer {
public:
    CDecodeBuffer() = default;
    ~CDecodeBuffer() { Free(); }
    CDecodeBuffer(const CDecodeBuffer&) = delete;
    CDecodeBuffer& operator=(const CDecodeBuffer&) = delete;

    // Decodes the record's bytes with its own camera data, converter and table into outFormat;
    // null when the bytes are too few for its geometry, memory is short or the decoder refuses.
    BYTE* Decode(const CCaptureFrame& record, DWORD outFormat, int* pStride);
    void Free();

    BYTE* Data() const { return m_pData; }

private:
    BYTE* m_pData = nullptr;
    SIZE_T m_nSize = 0;
};
