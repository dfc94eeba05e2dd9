/*
 * Holds one movie recording through a table of library calls, copied when the writer is made so
 * that a later swap cannot split its create and release.
 */
#include "capture/avi_writer.h"

#include <atomic>

namespace {

// The frame and audio calls share a signature, so swapping them here would still compile.
const MovieWriterCalls kLibraryCalls = {
    TalMovieMakerInitEx,          TalMovieMakerRelease,          TalMovieMakerSetAudioStream,
    TalMovieMakerSetCompressor,   TalMovieMakerStartMovieRecord, TalMovieMakerAddMovieFrame2,
    TalMovieMakerAddAudioSample2, TalMovieMakerStopMovieRecord,
};

std::atomic<const MovieWriterCalls*> g_pCalls{&kLibraryCalls};

} // namespace

void SetMovieWriterCalls(const MovieWriterCalls* pCalls) {
    g_pCalls = pCalls ? pCalls : &kLibraryCalls;
}

CAVIWriter::CAVIWriter() : m_Calls(*g_pCalls.load()) {
    Init(640, 480, 30.0, MOVIE_PIXEL_RGB24, 0);
}

CAVIWriter::~CAVIWriter() {
    if (m_nId)
        m_Calls.Release(m_nId);
}

HRESULT CAVIWriter::Init(int width, int height, double fps, UINT pixelCode, UINT audioBits) {
    if (m_nId)
        m_Calls.Release(m_nId);
    UINT id = 0;
    HRESULT hr = m_Calls.InitEx(width, height, fps, &pixelCode, &id);
    // Zero marks no recording, so a failed creation leaves nothing to release later.
    m_nId = SUCCEEDED(hr) ? id : 0;
    if (SUCCEEDED(hr))
        hr = m_Calls.SetAudioStream(m_nId, audioBits);
    return hr;
}
