// The recorder: one process-wide state from the host's startup to its shutdown, the board's grabs
// while the host shows its capture window, and recordings through the movie writer on a writer
// thread of their own. Each selector the host calls is one function here (options: options/).
#pragma once

#include <windows.h>

#include "ORVSDI.h"
#include "audio/wave_out.h"
#include "velm_recmod.h"

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

class RecorderState;

// The user data of one grab: the state and the port it grabs.
struct RecorderStreamContext {
    RecorderState* pState;
    BYTE port;
};

// A frame or audio block taken while recording: the callback's record with its own copy of the
// data (lpRawBuffer, committed virtual memory of dwRawSize bytes), the camera data of that time
// and the port.
struct RecorderBuffer {
    ORVSDI_FrameInfo info;
    ORVSDI_CameraData cameraData;
    BYTE port;
};

// The copies' memory, kept once written for the next copies of its size while the grabs run:
// fresh pages cost a fault each, many times what copying a frame into them costs.
class RecorderBufferPool {
public:
    RecorderBufferPool() = default;
    ~RecorderBufferPool();
    RecorderBufferPool(const RecorderBufferPool&) = delete;
    RecorderBufferPool& operator=(const RecorderBufferPool&) = delete;

    // Committed read-write memory of `size` bytes, kept or new; null when none can be had.
    void* Take(SIZE_T size);
    // Memory from Take, kept for reuse or freed when enough of its size is kept.
    void Give(void* data, SIZE_T size);
    // Frees what is kept.
    void Release();

private:
    static constexpr size_t kKeptPerSize = 8; // the grabs' buffers have a size or two
    std::mutex m_Lock;
    std::vector<std::pair<void*, SIZE_T>> m_Kept;
};

// Where and how large the host's preview is drawn.
struct RecorderPreview {
    HWND hWnd = nullptr;
    int32_t rect[4] = {}; // left, top, width, height
    int32_t flags = 0;
};

class RecorderState {
public:
    RecorderState();
    ~RecorderState();
    RecorderState(const RecorderState&) = delete;
    RecorderState& operator=(const RecorderState&) = delete;

    // False when an event or the mutex could not be made.
    bool Created() const;

    RecorderStreamContext m_VideoContext{this, 0};
    RecorderStreamContext m_AudioContext{this, 1};
    bool m_bStreamsStarted = false;
    WCHAR m_szFileName[256] = {};
    int m_nAudioChoice = 0; // 0: 24 bits, 1: 16 bits
    int m_nVideoChoice = 0; // 0: YUY2, 1: RGB24
    ORVSDI_HGRABBER m_hGrabber = nullptr;
    // Shared by both grabs; its camera status gives width, height, rate and mode to every step.
    ORVSDI_CameraData m_CameraData{};
    bool m_bVideoAvailable = false;
    bool m_bAudioAvailable = false;
    CWaveOut m_WaveOut;
    HKEY m_hKey = nullptr;

    // The host's preview window, read by the video grab.
    RecorderPreview Preview() const;
    void SetPreview(const RecorderPreview& preview);

    // Recording, all guarded by m_hQueueLock: the flag, the streams taken and the queue.
    HANDLE m_hQueueLock = nullptr;
    bool m_bRecording = false;
    bool m_bRecordVideo = false;
    bool m_bRecordAudio = false;
    std::deque<RecorderBuffer*> m_Queue;
    RecorderBufferPool m_BufferPool; // the queued copies' memory
    HANDLE m_hFrameEvent = nullptr;
    HANDLE m_hQueuedEvent = nullptr;
    HANDLE m_hStopEvent = nullptr;
    HANDLE m_hWriterDoneEvent = nullptr;

    UINT m_uMovieId = 0;
    DWORD m_dwRecordFps = 0;          // the rate the recording was prepared with
    HANDLE m_hWriterThread = nullptr; // while a writer runs
    ULONGLONG m_VideoIndex = 0;
    ULONGLONG m_AudioIndex = 0;

private:
    mutable std::mutex m_PreviewLock;
    RecorderPreview m_Preview;
};

// The state between REC_SEL_STARTUP and REC_SEL_SHUTDOWN, or null.
RecorderState* GetRecorderState();

// Frames per second of the camera data: the rate, halved for interlaced input.
DWORD RecorderFps(const ORVSDI_CameraData& data);

// The selectors.
int recmod_Startup8(RecStdParams* pStd, RecInfo* info);
int RecorderShutdown();
int recmod_Open(RecStdParams* pStd, void** ppInstance, RecOpenParams* open);
int recmod_Close(RecStdParams* pStd, RecInstance* instance);
int RecorderStartStreams(RecInstance* instance, RecPreview* preview);
int RecorderFrameRate(RecStdParams* pStd, RecInstance* instance, RecRateReport* report);
int RecorderPreviewWindow(RecInstance* instance, RecPreview* preview);
int recmod_GetSetupInfo(RecSetupInfo* setup);
int RecorderFormatReport(RecInstance* instance, RecFormatReport* report);
int recmod_PrepRecord8(RecInstance* instance, RecPrepParams* prep);
int RecorderStartRecording(RecInstance* instance, RecStartInfo* start);
int RecorderCaptureStep(RecInstance* instance);
int RecorderStopRecording(RecInstance* instance);
int RecorderReleaseMovie();

// The size report through the instance's function, or through a function and its context.
void RecorderSizeReport(const RecInstance* instance);
void RecorderSizeReportThrough(RecSizeReportFn report, void* context, const RecorderState& state);
// A block of the host's memory; null when there is none.
void* RecorderHostAlloc(const RecStdParams* pStd, uint32_t size);
// The instance's preview window and rectangle become the state's.
void RecorderCopyPreview(RecorderState& state, const RecInstance& instance);
// "FPS" under the module's key.
void RecorderWriteFps(RecorderState& state);
// The grabs stopped, their ports released and the player closed, when they run.
void RecorderStopStreams(RecorderState& state);
// A running recording ended as selector 7 ends it, without asking the host; false when none ran.
bool RecorderEndRecording(RecorderState& state);

// The grabs' callback and what it does with each frame.
void RecorderCallbackEntry(void* pUserData, const ORVSDI_FrameInfo* pFrameInfo);
void RecorderFrameCallback(RecorderState* pState, const ORVSDI_FrameInfo* pFrameInfo, BYTE port);
void RecorderEnqueue(RecorderState* pState, const ORVSDI_FrameInfo* pFrameInfo, BYTE port);
// Bytes of an audio block: dwCount stereo samples of the format, never more than the block.
DWORD RecorderAudioBytes(const ORVSDI_FrameInfo& info, DWORD audioSampleFormat);

// The writer thread of a recording and the buffers it drains.
DWORD WINAPI RecorderWriterThread(LPVOID pParam);
// Null when the copy's memory cannot be had.
RecorderBuffer* RecorderBufferCopy(RecorderBufferPool& pool, const ORVSDI_FrameInfo& info,
                                   const ORVSDI_CameraData& data, BYTE port);
void RecorderBufferFree(RecorderBufferPool& pool, RecorderBuffer* buffer);
// The time of a frame or block of that index: ten times its time in 100-ns units.
ULONGLONG RecorderTime(ULONGLONG index, DWORD fps);
