/*
 * Turns a running frame count into the value a timecode sample carries. FillTimecode picks the
 * layout from the flags in the sample and calls FramesToTimecode for the packed form, one BCD byte
 * each for hours, minutes, seconds and frames.
 */
#include "shared.h"

namespace velm_capture {
namespace {

// 37 gives 0x37. The hundreds are dropped, so 123 hours show as 0x23.
DWORD bcd(uint64_t value) {
    return DWORD((value / 10 % 10) << 4 | value % 10);
}

} // namespace

// 1530 frames at 25 fps are 61 seconds and 5 frames, packed as 0x00010105.
DWORD FramesToTimecode(uint64_t frames, int fps) {
    if (frames == 0 || fps <= 0)
        return 0;
    const uint64_t seconds = frames / uint64_t(fps);
    return bcd(seconds / 3600) << 24 | bcd(seconds / 60 % 60) << 16 | bcd(seconds % 60) << 8 |
           bcd(frames % uint64_t(fps));
}

// The caller sets dwFlags beforehand, as it is read here and selects the layout.
HRESULT FillTimecode(PTIMECODE_SAMPLE sample, uint64_t frames, int fps, bool count_frames) {
    if (!sample)
        return E_POINTER;
    sample->dwUser = 0;
    if (sample->dwFlags == ED_DEVCAP_TIMECODE_READ) {
        sample->timecode.wFrameRate = 0;
        sample->timecode.wFrameFract = 0;
        sample->timecode.dwFrames = count_frames ? FramesToTimecode(frames, fps) : 0;
        return S_OK;
    }
    sample->timecode.wFrameRate = fps == 25 ? 4504 : fps == 24 ? 4505 : 4502;
    sample->timecode.wFrameFract = 0x1000;
    // This layout carries the plain frame count, cut to 32 bits.
    sample->timecode.dwFrames = count_frames ? DWORD(frames) : 0;
    return S_OK;
}

} // namespace velm_capture
