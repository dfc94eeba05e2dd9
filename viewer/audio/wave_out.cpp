#include "wave_out.h"

#include <mmreg.h>

#include <cstring>

BEGIN_MESSAGE_MAP(CWaveOut, CWnd)
ON_MESSAGE(MM_WOM_DONE, OnWomDone)
END_MESSAGE_MAP()

namespace {

#ifndef VELM_WAVE_OUT_PLUGIN
constexpr WORD kChannels = 2;
constexpr DWORD kSamplesPerSec = 48000;
#endif

WAVEFORMATEXTENSIBLE MakeFormat(WORD nChannels, DWORD nSamplesPerSec, int nBits) {
    WAVEFORMATEXTENSIBLE format{};
    WAVEFORMATEX& base = format.Format;
    base.nChannels = nChannels;
    base.nSamplesPerSec = nSamplesPerSec;
    base.wBitsPerSample = WORD(nBits);
    base.nBlockAlign = WORD(nBits == 24 ? nChannels * 3 : nBits * nChannels / 8);
    base.nAvgBytesPerSec = base.nBlockAlign * nSamplesPerSec;
    if (nBits == 24) {
        base.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        base.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
        format.Samples.wValidBitsPerSample = 24;
        format.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
        format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    } else {
        base.wFormatTag = WAVE_FORMAT_PCM;
    }
    return format;
}

} // namespace

CWaveBuffer::CWaveBuffer(const void* pData, DWORD dwBytes) : WAVEHDR{} {
    lpData = new CHAR[dwBytes];
    std::memcpy(lpData, pData, dwBytes);
    dwBufferLength = dwBytes;
    dwUser = reinterpret_cast<DWORD_PTR>(this);
}

CWaveBuffer::~CWaveBuffer() {
    delete[] lpData;
}

static_assert(sizeof(CWaveBuffer) == 48, "a block is a WAVEHDR");

#ifdef VELM_WAVE_OUT_PLUGIN
CWaveOut::CWaveOut() {
    AfxWinInit(GetModuleHandleW(nullptr), nullptr, GetCommandLineW(), SW_SHOWNORMAL);
}
#endif

// The blocks the close returned wait in the window's queue; they are freed before the window
// goes, which would drop them.
CWaveOut::~CWaveOut() {
#ifdef VELM_WAVE_OUT_PLUGIN
    const HWND window = Detach();
#else
    const HWND window = m_hWnd;
#endif
    Close();
    if (!window)
        return;
    MSG msg;
    while (PeekMessageW(&msg, window, MM_WOM_DONE, MM_WOM_DONE, PM_REMOVE)) {
        // A quit passes every filter: it goes back for the message loop, which ends on it.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            break;
        }
        OnWomDone(msg.wParam, msg.lParam);
    }
#ifdef VELM_WAVE_OUT_PLUGIN
    ::DestroyWindow(window);
#else
    DestroyWindow();
#endif
}

BOOL CWaveOut::CreateNotifyWindow() {
    if (m_hWnd)
        return TRUE;
    return CreateEx(0, AfxRegisterWndClass(0), u"WaveOut", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
}

#ifdef VELM_WAVE_OUT_PLUGIN
MMRESULT CWaveOut::Open(int nChannels, int nSamplesPerSec, int nBits) {
    const WORD channels = WORD(nChannels);
    const DWORD samples_per_sec = DWORD(nSamplesPerSec);
#else
MMRESULT CWaveOut::Open(int, int, int nBits) {
    const WORD channels = kChannels;
    const DWORD samples_per_sec = kSamplesPerSec;
#endif
    Close();
    if (!CreateNotifyWindow())
        return MMSYSERR_NOMEM;
    WAVEFORMATEXTENSIBLE format = MakeFormat(channels, samples_per_sec, nBits);
    return waveOutOpen(&m_hWaveOut, WAVE_MAPPER, &format.Format,
                       reinterpret_cast<DWORD_PTR>(m_hWnd), 0, CALLBACK_WINDOW);
}

void CWaveOut::Close() {
    if (m_hWaveOut && waveOutReset(m_hWaveOut) == MMSYSERR_NOERROR &&
        waveOutClose(m_hWaveOut) == MMSYSERR_NOERROR)
        m_hWaveOut = nullptr;
}

MMRESULT CWaveOut::Write(const void* pData, DWORD dwBytes) {
    if (!m_hWaveOut || !pData || dwBytes == 0)
        return MMSYSERR_INVALPARAM;
    auto* block = new CWaveBuffer(pData, dwBytes);
    MMRESULT result = waveOutPrepareHeader(m_hWaveOut, block, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        delete block;
        return result;
    }
    result = waveOutWrite(m_hWaveOut, block, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) { // the device never returns a block it refused
        waveOutUnprepareHeader(m_hWaveOut, block, sizeof(WAVEHDR));
        delete block;
    }
    return result;
}

LRESULT CWaveOut::OnWomDone(WPARAM wParam, LPARAM lParam) {
    auto* block = reinterpret_cast<CWaveBuffer*>(lParam);
    waveOutUnprepareHeader(reinterpret_cast<HWAVEOUT>(wParam), block, sizeof(WAVEHDR));
    delete block;
    return 0;
}

DWORD CWaveOut::GetVolume() const {
    if (!m_hWaveOut)
        return MMSYSERR_INVALPARAM;
    DWORD volume = 0;
    if (waveOutGetVolume(m_hWaveOut, &volume) != MMSYSERR_NOERROR)
        return 0xFFFF;
    return LOWORD(volume);
}
