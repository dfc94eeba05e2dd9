// The host's startup and shutdown: the process-wide state, the board, the registry key.
#include "recorder.h"

#include "TalMovieMaker.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Owned here from the end of recmod_Startup8 until RecorderShutdown deletes it.
RecorderState* g_pState = nullptr;

// Packs the first character into the highest byte: "VIVA" becomes 0x56495641. The casts to uint8_t
// keep a negative char from spreading its sign bits over the other bytes.
constexpr uint32_t FourCharacters(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// "Software\Adobe\Premiere Pro\", the cache folder of the host's interface version, the module.
std::u16string RegistryKeyPath(int32_t interfaceVersion) {
    std::u16string path = u"Software\\Adobe\\Premiere Pro\\";
    // Version 11 leads to 5.5\PluginCache.64 and 6 to 2.0\PluginCache; for another version the
    // module's key lies directly under Premiere Pro.
    if (interfaceVersion == 11)
        path += u"5.5\\PluginCache.64\\";
    else if (interfaceVersion == 6)
        path += u"2.0\\PluginCache\\";
    return path + u"VelmRecorder.prm";
}

// Needs the camera status and the two availability flags, so it runs after the board has been
// asked.
void FillInfo(const RecorderState& state, RecInfo& info) {
    const ORVSDI_CameraStatus& status = state.m_CameraData.CameraStatus;
    const int32_t fps = int32_t(RecorderFps(state.m_CameraData));
    info.module_version = 11;
    info.class_id = FourCharacters("VIVA");
    info.file_type = FourCharacters("VIVA");
    info.can_video = state.m_bVideoAvailable ? 1 : 0;
    info.can_audio = state.m_bAudioAvailable ? 1 : 0;
    std::fill(std::begin(info.flags20), std::end(info.flags20), 0);
    info.flags36[0] = info.flags36[1] = 0;
    info.flag52 = info.flag64 = info.flag144 = 0;
    info.one32 = info.one44[0] = info.one44[1] = info.one56 = info.one68 = info.one76 =
        info.one152 = 1;
    info.min_width = 360;
    info.min_height = 240;
    info.max_width = 1920;
    info.max_height = 1080;
    info.width = status.Width;
    info.height = status.Height;
    // The width fills the upper 16 bits and the height the lower: 1920 by 1080 gives 125830200. A
    // height must stay below 65536 or it would spill into the width.
    info.packed_size = int32_t(status.Width) * 65536 + status.Height;
    info.fps = fps;
    const std::u16string_view name = u"Velmora";
    // Clearing the whole array first supplies the terminator that the copy leaves out.
    std::fill(std::begin(info.name), std::end(info.name), u'\0');
    std::copy(name.begin(), name.end(), info.name);
    std::memset(info.reserved696, 0, sizeof info.reserved696);
    static constexpr char kClassGuid[] = "E37F179A-C26D-4544-BEC2-847DD7B280BF";
    // The GUID text is 36 characters and its terminator makes 37; the build stops if the field has
    // another size.
    static_assert(sizeof kClassGuid == sizeof info.class_guid);
    std::memcpy(info.class_guid, kClassGuid, sizeof kClassGuid);
}

} // namespace

RecorderState* GetRecorderState() {
    return g_pState;
}

// Called at startup and again from RecorderFrameRate, so the stored value follows the camera data.
// Without an open key nothing is written.
void RecorderWriteFps(RecorderState& state) {
    if (!state.m_hKey)
        return;
    const DWORD fps = RecorderFps(state.m_CameraData);
    RegSetValueExW(state.m_hKey, u"FPS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fps),
                   sizeof fps);
}

// The state is built privately and published at the end; an early return destroys it. When the
// board gives no status the answer is 4, yet the info is filled and the state published, so
// RecorderShutdown still has it to clean up.
int recmod_Startup8(RecStdParams* pStd, RecInfo* info) {
    if (!pStd || !info)
        return 1;
    RecorderShutdown(); // a second startup begins afresh
    auto state = std::make_unique<RecorderState>();
    if (!state->Created())
        return 4;
    // A provisional movie: recmod_PrepRecord8 releases it and makes one with the camera's size and
    // rate.
    const UINT pixelFormat = MOVIE_PIXEL_RGB24;
    if (SUCCEEDED(TalMovieMakerInitEx(640, 480, 30.0, &pixelFormat, &state->m_uMovieId)))
        TalMovieMakerSetAudioStream(state->m_uMovieId, 0);

    state->m_hGrabber = ORVSDI_Init();
    // Without a grabber the camera status keeps its initial zeros and both availability flags come
    // out false.
    const BYTE status =
        state->m_hGrabber
            ? ORVSDI_GetCameraStatus(state->m_hGrabber, 0, &state->m_CameraData.CameraStatus)
            : ORVSDI_STATUS_FAILED;
    const BYTE flags = state->m_CameraData.CameraStatus.Flags;
    state->m_bVideoAvailable = status == ORVSDI_STATUS_OK && (flags & CAMERA_FLAG_LOCKED);
    state->m_bAudioAvailable = status == ORVSDI_STATUS_OK && (flags & CAMERA_FLAG_AUDIO_PRESENT);

    RegCreateKeyExW(HKEY_CURRENT_USER, RegistryKeyPath(pStd->interface_version).c_str(), 0, nullptr,
                    0, KEY_ALL_ACCESS, nullptr, &state->m_hKey, nullptr);
    OutputDebugStringW(u"After RegCreateKey");
    RecorderWriteFps(*state);
    FillInfo(*state, *info);
    // Ownership passes from the unique_ptr to the global pointer.
    g_pState = state.release();
    return status == ORVSDI_STATUS_OK ? REC_STARTUP_READY : 4;
}

// Whatever still runs stops first: a recording as selector 7 ends it, the grabs as the close
// stops them.
int RecorderShutdown() {
    RecorderState* state = g_pState;
    if (!state)
        return 0;
    // The order matters: ending the recording waits for the writer, which uses the movie, and the
    // streams stop before the grabber they run on is closed. Only then are the movie, the grabber
    // and the key released.
    RecorderEndRecording(*state);
    RecorderStopStreams(*state);
    if (state->m_uMovieId)
        TalMovieMakerRelease(state->m_uMovieId);
    if (state->m_hGrabber)
        ORVSDI_Done(state->m_hGrabber);
    if (state->m_hKey)
        RegCloseKey(state->m_hKey);
    // Cleared before the delete, so GetRecorderState already answers null while the destructor
    // runs.
    g_pState = nullptr;
    delete state;
    return 0;
}
