// CAVIWriter: the main window's movie-writer recording. Between recordings it is a placeholder
// (640 x 480 at 30, RGB24, no audio) that the capture options use to list and set compressors.
#pragma once

#include <TalMovieMaker.h>

// The movie writer calls the viewer makes; tests put a double in their place.
struct MovieWriterCalls {
    HRESULT (*InitEx)(int width, int height, double fps, const UINT* pPixelFormat, UINT* pId);
    void (*Release)(UINT id);
    HRESULT (*SetAudioStream)(UINT id, UINT bitsPerSample);
    HRESULT (*SetCompressor)(UINT id, const WCHAR* name, BYTE* pHasDialog);
    HRESULT (*StartMovieRecord)(UINT id, const WCHAR* fileName);
    HRESULT(*AddMovieFrame2)
    (UINT id, const void* data, UINT size, ULONGLONG time, ULONGLONG frameNumber);
    HRESULT(*AddAudioSample2)
    (UINT id, const void* data, UINT size, ULONGLONG time, ULONGLONG frameNumber);
    HRESULT (*StopMovieRecord)(UINT id);
};

// The calls of writers made from now on; null restores the movie writer library's.
void SetMovieWriterCalls(const MovieWriterCalls* pCalls);

class CAVIWriter {
public:
    CAVIWriter();
    ~CAVIWriter();
    CAVIWriter(const CAVIWriter&) = delete;
    CAVIWriter& operator=(const CAVIWriter&) = delete;

    // Replaces the recording by a new one of this format; the failure of its creation, else of
    // its audio stream.
    HRESULT Init(int width, int height, double fps, UINT pixelCode, UINT audioBits);

    const MovieWriterCalls& Calls() const { return m_Calls; }

    DWORD m_nId = 0;

private:
    const MovieWriterCalls m_Calls;
};
