// CAviWriter: the process's one recording graph (sources, optional compressors, AVI Mux, File
// Writer), its hand-off events and main mutex, the parameters of the recording in hand and the
// compressor lists.
#pragma once

#include "changed_source/changed_source.h"

#include "velm/com/ptr.h"

#include <atomic>
#include <memory>
#include <vector>

using velm::com::ComPtr;

// One listed compressor: its friendly name and its moniker (none for "Uncompressed").
struct CompressorEntry {
    WCHAR szName[260];
    ComPtr<IMoniker> pMoniker;
};
// A list is never changed once built; records and the writer share it.
using CompressorList = std::shared_ptr<const std::vector<CompressorEntry>>;

class CAviWriter {
public:
    CAviWriter() = default;
    ~CAviWriter();
    CAviWriter(const CAviWriter&) = delete;
    CAviWriter& operator=(const CAviWriter&) = delete;

    HRESULT EmptyGraph();
    HRESULT MakeCaptureGraph();
    HRESULT StopRecord();
    void ReleaseFilterData();
    bool InitParam2(int width, int height, double fps, UINT compressed, UINT id);
    bool InitAudio(UINT bits, UINT id, int fps);
    bool SetFrameData(const UINT* pixelFormat);
    HRESULT AddMovieFrame(const void* data, UINT size, LONGLONG time);
    HRESULT AddMovieFrame2(const void* data, UINT size, LONGLONG time, LONGLONG frameNumber);
    HRESULT AddAudioSample(const void* data, UINT size, LONGLONG time);
    HRESULT AddAudioSample2(const void* data, UINT size, LONGLONG time, LONGLONG frameNumber);
    HRESULT TakeVideoDeliverResult();
    HRESULT TakeAudioDeliverResult();
    // The recording's failure: the first refused delivery of either source or failure of the
    // graph, kept until the next start.
    HRESULT RecordingFailure();
    // Keeps hr as the recording's failure unless one is kept already.
    void KeepFailure(HRESULT hr);
    // Forgets the recording's failure and the sources' refused deliveries.
    void ClearFailure();
    void AudioCompressorConfig(IBaseFilter* compressor);
    // The caller gave up on its buffer: S_OK when it was withdrawn before the copy.
    HRESULT WithdrawBuffer(IBaseFilter* source);
    // Loads the recording's record into the writer (a fresh record for an unknown id).
    void LoadParam(UINT id);
    // Stops a running graph, waking the pins first so that none waits for a frame and the file
    // is closed before the graph stops; a failure the graph reported on the way (the trailer
    // that could not be written) becomes the recording's failure. The result is Stop's.
    HRESULT StopGraph();

    ComPtr<ICaptureGraphBuilder2> m_pCapture;
    ComPtr<IGraphBuilder> m_pGraph;
    ComPtr<IBaseFilter> m_pVideoSource;
    ComPtr<IBaseFilter> m_pAviMux;
    ComPtr<IBaseFilter> m_pFileWriter;
    ComPtr<IBaseFilter> m_pVideoCompressor;
    ComPtr<IBaseFilter> m_pAudioSource;
    ComPtr<IBaseFilter> m_pAudioCompressor;
    WCHAR m_szFileName[260] = {};
    UINT m_nWidth = 0;
    int m_nHeight = 0;
    double m_dFps = 0;
    UINT m_bCompressVideo = 0;
    UINT m_bAudioCompressorSet = 0;
    // A stop on another thread meets frame calls: these flags are read and written by both.
    std::atomic<BYTE> m_bRebuildGraph{0};
    std::atomic<BYTE> m_bStarted{0};
    std::atomic<bool> m_bRunning{false};      // the graph was run since the last stop
    std::atomic<UINT> m_uRecordingID{0};      // the recording the last start armed
    std::atomic<bool> m_bStreamsEnded{false}; // the pins were told to end: no frame is taken
                                              // until the sources are initialised again
    std::atomic<HRESULT> m_hrFailure{S_OK};   // see RecordingFailure
    HANDLE m_hEventFrameReady = nullptr;
    HANDLE m_hEventBufferReady = nullptr;
    HANDLE m_hEventBufferDone = nullptr;
    HANDLE m_hEventSampleReady = nullptr;
    HANDLE m_hEventAudioBufferReady = nullptr;
    HANDLE m_hEventAudioBufferDone = nullptr;
    HANDLE m_hMainMutex = nullptr;
    CompressorList m_pVideoCompressors;
    CompressorList m_pAudioCompressors;
    UINT m_nVideoCompressorIndex = 0;
    UINT m_nAudioCompressorIndex = 0;
    UINT m_nAudioBits = 0;

private:
    // Empties the graph's event queue; the HRESULT of the first EC_ERRORABORT, else S_OK.
    HRESULT TakeGraphAbort();
    HRESULT Connect(IPin* out, IPin* in);
    ComPtr<IPin> FindPin(IBaseFilter* filter, PIN_DIRECTION dir);
};

namespace moviemaker {
// The hand-off waits' limit: 10,000 ms unless a test shortened it.
DWORD WaitLimit();
} // namespace moviemaker

// The 18-byte audio format chosen in the audio-format dialog, or none.
extern std::unique_ptr<WAVEFORMATEX> g_pAudioCompressFormat;
