// The viewer's current frame: the decode parameters, a private copy of the last raw video block
// and its decoded 24-bit BGR picture. Guarded by the main window's display mutex.
#pragma once

#include <ORVSDI.h>

class CFrameHolder {
public:
    CFrameHolder();
    ~CFrameHolder();
    CFrameHolder(const CFrameHolder&) = delete;
    CFrameHolder& operator=(const CFrameHolder&) = delete;

    // Frees the raw copy when it is not p, then takes p.
    void SetRawBuffer(BYTE* p);
    void FreeBuffers();
    void FreeDecoded();
    // The raw copy, its size, line bytes and frame record of other (the histogram's copy).
    void CopyFrom(const CFrameHolder& other);

    // Allocates the raw copy for blocks of block_size bytes in the current geometry; false, with
    // size and line bytes 0, when that fails.
    bool AllocateRaw(DWORD block_size);
    // A status the poll has read from a locked board (not a placeholder standard, some flags).
    bool HasSignal() const;

    // Bytes per raw line of a pixel format (0 for an unknown one).
    static DWORD RawLineBytes(DWORD pixel_format, DWORD width);
    // The raw copy's size for a block: doubled for fields of an interlaced signal.
    static DWORD RawSize(const ORVSDI_CameraData& data, DWORD block_size);
    // The raw bytes a decode of the geometry reads: Height lines of the format's padded line.
    static ULONGLONG DecodeInputBytes(const ORVSDI_CameraData& data);

    // Bytes of an audio block to play: stereo samples of 3 or 2 bytes, never beyond the block.
    static DWORD AudioBlockBytes(const ORVSDI_FrameInfo& info, DWORD audio_format);

    ORVSDI_LUT m_Lut;
    BYTE m_bLutEnabled = 0;
    ORVSDI_CameraData m_CameraData{};
    ORVSDI_CSC m_Csc{};
    ORVSDI_FrameInfo m_FrameInfo{};
    BYTE* m_pRaw = nullptr;
    DWORD m_nRawLineBytes = 0;
    DWORD m_nRawSize = 0;
    BYTE* m_pDecoded = nullptr;
    int m_nDecodedStride = 0;
};
