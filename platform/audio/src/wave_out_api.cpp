// The waveOut functions: devices are handle-table entries, so a stale HWAVEOUT fails with
// MMSYSERR_INVALHANDLE.
#include "wave_format.h"
#include "wave_out.h"

#include "handleapi.h"

using namespace velm;
using namespace velm::audio;

namespace {

// The returned shared_ptr keeps the device alive for the whole call, even if another thread closes
// the handle meanwhile. An empty result is what callers turn into MMSYSERR_INVALHANDLE.
std::shared_ptr<WaveOut> device_of(HWAVEOUT hwo) {
    return win32::lookup_handle_as<WaveOut>(reinterpret_cast<HANDLE>(hwo));
}

// Runs `action` on the device and a header that is large enough.
template <class F> MMRESULT with_header(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh, F action) {
    // The handle is checked before the header, so a stale handle gives MMSYSERR_INVALHANDLE even
    // when pwh is null.
    auto device = device_of(hwo);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!pwh || cbwh < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    return action(*device, *pwh);
}

} // namespace

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx,
                            DWORD_PTR dwCallback, DWORD_PTR, DWORD fdwOpen) {
    if (uDeviceID != WAVE_MAPPER && uDeviceID != 0)
        return MMSYSERR_BADDEVICEID;
    const DWORD callback_type = fdwOpen & CALLBACK_TYPEMASK;
    if (callback_type != CALLBACK_NULL && callback_type != CALLBACK_WINDOW)
        return MMSYSERR_INVALFLAG;
    if (!pwfx)
        return MMSYSERR_INVALPARAM;
    auto format = pcm_format_of(*pwfx);
    if (!format)
        return WAVERR_BADFORMAT;
    // A query ends here, after the device, callback and format checks: no sink is opened and phwo
    // may be null.
    if (fdwOpen & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    if (!phwo)
        return MMSYSERR_INVALPARAM;
    // The sink is opened before the handle is made, so a failure here leaves no table entry to
    // undo and *phwo keeps its old value.
    auto sink = open_sink(*format, *pwfx);
    if (!sink)
        return MMSYSERR_NODRIVER;
    HWND window = callback_type == CALLBACK_WINDOW ? reinterpret_cast<HWND>(dwCallback) : nullptr;
    auto device = std::make_shared<WaveOut>(*format, std::move(sink), window);
    HANDLE handle = win32::insert_handle(device);
    if (!handle)
        return MMSYSERR_NOMEM;
    *phwo = reinterpret_cast<HWAVEOUT>(handle);
    // start() gives the device the handle its notifications carry, so it has to run before
    // MM_WOM_OPEN is sent.
    device->start(*phwo);
    device->notify(MM_WOM_OPEN);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutClose(HWAVEOUT hwo) {
    auto device = device_of(hwo);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    // A refusal leaves the handle valid, so the caller can reset and close again. After success
    // the local shared_ptr keeps the device alive past the removal of its entry, for the last
    // notification.
    if (!device->close())
        return WAVERR_STILLPLAYING;
    win32::remove_handle(reinterpret_cast<HANDLE>(hwo));
    device->notify(MM_WOM_CLOSE);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    return with_header(hwo, pwh, cbwh, [](WaveOut& d, WAVEHDR& h) { return d.prepare(h); });
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    return with_header(hwo, pwh, cbwh, [](WaveOut& d, WAVEHDR& h) { return d.unprepare(h); });
}

MMRESULT WINAPI waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    return with_header(hwo, pwh, cbwh, [](WaveOut& d, WAVEHDR& h) { return d.write(h); });
}

MMRESULT WINAPI waveOutReset(HWAVEOUT hwo) {
    auto device = device_of(hwo);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    device->reset();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume) {
    auto device = device_of(hwo);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!pdwVolume)
        return MMSYSERR_INVALPARAM;
    *pdwVolume = device->volume;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume) {
    auto device = device_of(hwo);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    // The low word is the gain of the left channel, the high word that of the right: 0xFFFF8000
    // plays left at half and right in full.
    device->volume = dwVolume;
    return MMSYSERR_NOERROR;
}
