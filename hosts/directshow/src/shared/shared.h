// What the filters and pages of the capture module share: debugger traces, the per-user format
// store, the live-filter count, the board choice, timecodes and the capture pin category.
#pragma once

#include "changed_source/changed_source.h"

#include <ORVSDI.h>
#include <VelmCapture.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace velm_capture {

// "<cls>-><method>-><outcome>\r\n" to the debugger.
void Trace(LPCWSTR cls, LPCWSTR method, LPCWSTR outcome);
// "<cls>-><method>\r\n".
void Trace(LPCWSTR cls, LPCWSTR method);
// "<cls>-><event>->#<count> \r\n", the filters' constructor and destructor lines.
void TraceCount(LPCWSTR cls, LPCWSTR event, LONG count);

// Live capture filters of the process, video and audio together.
extern std::atomic<LONG> g_nFilterInstances;

// REG_DWORD `name` under HKCU "Software\Bramel\Velmora\DirectShow"; missing, of another type or
// above `max`: 0.
DWORD ReadFormatValue(LPCWSTR name, DWORD max);
// Creates the key and writes the value; false when either fails.
bool WriteFormatValue(LPCWSTR name, DWORD value);

// The first board whose grabber instance `accept` takes; `accept` gets the camera status read
// with DMA access on `port` (the access is released again), or nullptr when the access was
// refused. Instances of boards not chosen are released. NULL when none is chosen.
ORVSDI_HGRABBER ChooseBoard(BYTE port,
                            const std::function<bool(const ORVSDI_CameraStatus*)>& accept);

// Frames per second for time stamps from camera data written back by a grab start or a status
// read: 25 without a rate; standard 16 is 24 frames; interlaced rates count fields.
int FpsOfCameraStatus(const ORVSDI_CameraStatus& status);

// BCD 0xHHMMSSFF of a frame count at fps (0 for 0 frames); digits above the hours' tens are lost.
DWORD FramesToTimecode(uint64_t frames, int fps);
// IAMTimecodeReader::GetTimecode's answer from the total count and the rate.
HRESULT FillTimecode(PTIMECODE_SAMPLE sample, uint64_t frames, int fps, bool count_frames);

// A task-memory copy of the type for IAMStreamConfig (freed with DeleteMediaType).
HRESULT NewMediaTypeCopy(const AM_MEDIA_TYPE& mt, AM_MEDIA_TYPE** ppmt);
// The format block holds at least its format type's header (VIDEOINFOHEADER 88,
// VIDEOINFOHEADER2 112, WAVEFORMATEX 18 or 40 for WAVE_FORMAT_EXTENSIBLE).
bool FormatBlockComplete(const AM_MEDIA_TYPE& mt);
// The bitmap header of a FORMAT_VideoInfo2 type, else of the VIDEOINFOHEADER layout; nullptr for
// an incomplete block.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& mt);

// Counts the callbacks running inside a pin so that a stop can wait until none is.
class CallbackGate {
public:
    class Pass {
    public:
        explicit Pass(CallbackGate& gate) : gate_(gate) { gate_.running_.fetch_add(1); }
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        CallbackGate& gate_;
    };
    // Returns once no callback is inside.
    void WaitIdle();

private:
    std::atomic<int> running_{0};
};

} // namespace velm_capture
