// CWaveOut: plays blocks of interleaved stereo samples at 48 kHz on the default sound device.
// Finished blocks come back to a message-only window "WaveOut", which frees them, so a writer
// never waits for playback.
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
    CWaveOut() = default;
    // Resets and closes the device, then destroys the window.
    ~CWaveOut() override;

    // Opens the wave mapper for 2 channels at 48000 Hz with 24 bits (extensible format) or
    // nBits (plain PCM); the channel and rate arguments are not used. Closes an open device
    // first. MMSYSERR_NOMEM when the window cannot be made, else waveOutOpen's result.
    MMRESULT Open(int nChannels, int nSamplesPerSec, int nBits);
    // Queues a copy of the block. MMSYSERR_INVALPARAM without a device, data or bytes.
    MMRESULT Write(const void* pData, DWORD dwBytes);
    // The low word of the device's volume; 0xFFFF when the device cannot tell, and
    // MMSYSERR_INVALPARAM (11) when no device is open.
    DWORD GetVolume() const;

    // NULL while closed. The main window sets the volume on it directly.
    HWAVEOUT m_hWaveOut = nullptr;

protected:
    afx_msg LRESULT OnWomDone(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateNotifyWindow();
    // Returns every queued block and closes; the handle is cleared only when both succeed.
    void Close();
};
