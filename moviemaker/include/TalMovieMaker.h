/* TalMovieMaker: records video frames and optional audio blocks into AVI files, compressed or
 * not. Every function reports an HRESULT unless it says otherwise; a recording is named by the
 * identifier TalMovieMakerInitEx hands out. */
#ifndef TALMOVIEMAKER_H
#define TALMOVIEMAKER_H

#include <windows.h>

#define TALMOVIEMAKER_API __attribute__((visibility("default")))

#define MOVIE_PIXEL_RGB24 0
#define MOVIE_PIXEL_RGB32 1
#define MOVIE_PIXEL_GRAY8 2
#define MOVIE_PIXEL_YUY2 3

/* A hand-off wait ran out: the graph took no frame in time. */
#define MOVIE_E_TIMEOUT ((HRESULT)0xFFFFFB2EL)

VELM_EXTERN_C_BEGIN

TALMOVIEMAKER_API HRESULT TalMovieMakerInit(int width, int height, int fps, UINT* pId);
TALMOVIEMAKER_API HRESULT TalMovieMakerInit2(int width, int height, double fps, UINT* pId);
/* pPixelFormat may be NULL (MOVIE_PIXEL_RGB24); *pId 0 asks for a new recording. */
TALMOVIEMAKER_API HRESULT TalMovieMakerInitEx(int width, int height, double fps,
                                              const UINT* pPixelFormat, UINT* pId);
TALMOVIEMAKER_API void TalMovieMakerRelease(UINT id);
/* Two calls: *pCount 0 asks for the count and the longest name + 2; then names holds *pCount
 * buffers of *pMaxLen characters. */
TALMOVIEMAKER_API HRESULT TalMovieMakerGetCompressors(UINT id, WCHAR** names, UINT* pCount,
                                                      UINT* pMaxLen);
TALMOVIEMAKER_API HRESULT TalMovieMakerGetAudioCompressors(UINT id, WCHAR** names, UINT* pCount,
                                                           UINT* pMaxLen);
TALMOVIEMAKER_API HRESULT TalMovieMakerSetCompressor(UINT id, const WCHAR* name, BYTE* pHasDialog);
TALMOVIEMAKER_API HRESULT TalMovieMakerSetAudioCompressor(UINT id, const WCHAR* name);
TALMOVIEMAKER_API HRESULT TalMovieMakerShowCompressorDlg(UINT id, HWND parent);
TALMOVIEMAKER_API HRESULT TalMovieMakerShowAudioCompressorDlg(UINT id, HWND parent);
/* 16: 16-bit PCM; 0: no audio; any other value: 24-bit samples. 48 kHz stereo. */
TALMOVIEMAKER_API HRESULT TalMovieMakerSetAudioStream(UINT id, UINT bitsPerSample);
/* One recording is started at a time: until its stop, the calls of another fail with E_FAIL. */
TALMOVIEMAKER_API HRESULT TalMovieMakerStartMovieRecord(UINT id, const WCHAR* fileName);
TALMOVIEMAKER_API HRESULT TalMovieMakerAddMovieFrame(UINT id, const void* data, UINT size,
                                                     ULONGLONG time);
/* frameNumber all ones when the caller has none; times in 100-ns units. */
TALMOVIEMAKER_API HRESULT TalMovieMakerAddMovieFrame2(UINT id, const void* data, UINT size,
                                                      ULONGLONG time, ULONGLONG frameNumber);
/* Whole sample frames (both channels), at most one second; E_INVALIDARG otherwise. */
TALMOVIEMAKER_API HRESULT TalMovieMakerAddAudioSample(UINT id, const void* data, UINT size,
                                                      ULONGLONG time);
TALMOVIEMAKER_API HRESULT TalMovieMakerAddAudioSample2(UINT id, const void* data, UINT size,
                                                       ULONGLONG time, ULONGLONG frameNumber);
TALMOVIEMAKER_API HRESULT TalMovieMakerAddBreakFrame(UINT id);
/* S_OK when the file is complete, else the recording's failure (a frame or block that could not
 * be written, a file that could not be finished), which the recording's calls keep returning until
 * the next start. A frame call after a stop fails with E_FAIL. */
TALMOVIEMAKER_API HRESULT TalMovieMakerStopMovieRecord(UINT id);

VELM_EXTERN_C_END

#endif
