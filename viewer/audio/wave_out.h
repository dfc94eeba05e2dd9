// CWaveOut: plays blocks of interleaved stereo samples at 48 kHz on the default sound device.
// Finished blocks come back to a message-only window "WaveOut", which frees them, so a writer
// never waits for playback.
//
// The recorder plug-in compiles the same class with VELM_WAVE_OUT_PLUGIN: its host is no
// framework program, so the constructor sets the framework up for the host's process; Open
// honours its channel and rate arguments; Close is public; the destructor takes the window from
// the object before the device closes.
#pragma once

#include <afxwin.h>
#include <mmsystem.h>

// One queued block: a WAVEHDR over its own copy of the samples, dwUser the block itself.
class CWaveBuffer : public WAVEHDR {
public:
    CWaveBuffer(const void* pData, DWORD dwBytes);
    ~CWaveBuffer();
    CWaveBuffer(const CWaveBuffer&) = delete;
    CWaveBuffer& operator=(const CWaveBuffer&) = delete;
};

class CWaveOut : public CWnd {
public:
#ifdef VELM_WAVE_OUT_PLUGIN
    CWaveOut();
#else
    CWaveOut() = default;
#endif
    // Resets and closes the device, then destroys the window.
    ~CWaveOut() override;

    // Opens the wave mapper for 2 channels at 48000 Hz (the plug-in: nChannels at
    // nSamplesPerSec) with 24 bits (extensible format) or nBits (plain PCM). Closes an open
    // device first. MMSYSERR_NOMEM when the window cannot be made, else waveOutOpen's result.
    MMRESULT Open(int nChannels, int nSamplesPerSec, int nBits);
    // Queues a copy of the block. MMSYSERR_INVALPARAM without a device, data or bytes.
    MMRESULT Write(const void* pData, DWORD dwBytes);
    // The low word of the device's volume; 0xFFFF when the device cannot tell, and
    // MMSYSERR_INVALPARAM (11) when no device is open.
    DWORD GetVolume() const;

    // NULL while closed. The main window sets the volume on it directly.
    HWAVEOUT m_hWaveOut = nullptr;

#ifdef VELM_WAVE_OUT_PLUGIN
    // Returns every queued block and closes; the handle is cleared only when both succeed.
    void Close();
#endif

protected:
    afx_msg LRESULT OnWomDone(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateNotifyWindow();
#ifndef VELM_WAVE_OUT_PLUGIN
    // Returns every queued block and closes; the handle is cleared only when both succeed.
    void Close();
#endif
};
