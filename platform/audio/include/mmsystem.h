/* Wave output: waveOut* on the process's sound device. */
#pragma once

#include "velm_waveformat.h"
#include "velm_basetypes.h"
#include "winuser.h"

typedef UINT MMRESULT;
VELM_DECLARE_HANDLE(HWAVEOUT);
typedef HWAVEOUT* LPHWAVEOUT;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

#define WAVE_MAPPER ((UINT)-1)

#define CALLBACK_TYPEMASK 0x00070000
#define CALLBACK_NULL 0x00000000
#define CALLBACK_WINDOW 0x00010000
#define WAVE_FORMAT_QUERY 0x0001

#define MM_WOM_OPEN 0x3BB
#define MM_WOM_CLOSE 0x3BC
#define MM_WOM_DONE 0x3BD

#define WHDR_DONE 0x00000001
#define WHDR_PREPARED 0x00000002
#define WHDR_INQUEUE 0x00000010

typedef struct wavehdr_tag {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    struct wavehdr_tag* lpNext;
    DWORD_PTR reserved;
} WAVEHDR, *PWAVEHDR, *LPWAVEHDR;

VELM_EXTERN_C_BEGIN

/* Formats: PCM (tag 1) and WAVE_FORMAT_EXTENSIBLE with the PCM sub-format, 16 or 24 bits,
 * 1 or 2 channels. The device is the one VELMORA_AUDIO names: "null" (discards), "alsa" or
 * unset (ALSA's default device), or an ALSA device name, optionally as "alsa:NAME"; a device
 * that cannot be opened gives MMSYSERR_NODRIVER. With CALLBACK_WINDOW, dwCallback is an HWND
 * that gets MM_WOM_OPEN, MM_WOM_DONE (wParam the device, lParam the header) per block in
 * order, and MM_WOM_CLOSE. */
VELM_API MMRESULT WINAPI waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx,
                                     DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
/* WAVERR_STILLPLAYING while blocks are queued. */
VELM_API MMRESULT WINAPI waveOutClose(HWAVEOUT hwo);
VELM_API MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
VELM_API MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
/* Queues the block and returns at once. When more than a second of sound waits behind the
 * block being played, the oldest waiting blocks are returned unplayed. */
VELM_API MMRESULT WINAPI waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
/* Stops playing and returns every queued block, in queue order. */
VELM_API MMRESULT WINAPI waveOutReset(HWAVEOUT hwo);
/* Low word left, high word right, 0xFFFF full; applied as a gain to the samples. */
VELM_API MMRESULT WINAPI waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume);
VELM_API MMRESULT WINAPI waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume);

VELM_EXTERN_C_END
