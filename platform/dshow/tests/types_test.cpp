/*
 * Pins the byte offsets of DirectShow structures and checks the error texts that AMGetErrorTextW
 * writes, including a short buffer and the cases that give none.
 */
#include <dshow.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

// The offsets need 8-byte pointers: in AM_MEDIA_TYPE, formattype ends at byte 60, pUnk is aligned
// to 64, and cbFormat at 72 leaves a gap before pbFormat at 80.
TEST(Types, FieldsSitWhereWindowsHasThem) {
    EXPECT_EQ(offsetof(VIDEOINFOHEADER, AvgTimePerFrame), 40u);
    EXPECT_EQ(offsetof(VIDEOINFOHEADER, bmiHeader), 48u);
    EXPECT_EQ(offsetof(VIDEOINFO, bmiColors), 88u);
    EXPECT_EQ(offsetof(VIDEOINFOHEADER2, dwInterlaceFlags), 48u);
    EXPECT_EQ(offsetof(VIDEOINFOHEADER2, bmiHeader), 72u);
    EXPECT_EQ(offsetof(AM_MEDIA_TYPE, formattype), 44u);
    EXPECT_EQ(offsetof(AM_MEDIA_TYPE, pbFormat), 80u);
    EXPECT_EQ(offsetof(WAVEFORMATEXTENSIBLE, SubFormat), 24u);
    EXPECT_EQ(offsetof(VIDEO_STREAM_CONFIG_CAPS, MinFrameInterval), 104u);
    EXPECT_EQ(offsetof(TIMECODE_SAMPLE, dwUser), 16u);
}

TEST(ErrorText, EveryCodeHasATextThatFitsTheBuffer) {
    const HRESULT codes[] = {
        VFW_S_NO_MORE_ITEMS,       VFW_E_INVALIDMEDIATYPE, VFW_E_NOT_STOPPED,
        VFW_E_ALREADY_CONNECTED,   VFW_E_NOT_COMMITTED,    VFW_E_ENUM_OUT_OF_SYNC,
        VFW_E_NO_CAPTURE_HARDWARE, VFW_E_CANNOT_CONNECT,   E_PROP_SET_UNSUPPORTED};
    for (HRESULT hr : codes) {
        WCHAR text[MAX_ERROR_TEXT_LEN];
        const DWORD n = AMGetErrorTextW(hr, text, MAX_ERROR_TEXT_LEN);
        EXPECT_GT(n, 0u) << std::hex << hr;
        // The returned length leaves out the terminator, so it equals the size of the string read
        // up to the zero.
        EXPECT_EQ(std::u16string(text).size(), n);
    }
    WCHAR small[8];
    EXPECT_EQ(AMGetErrorTextW(VFW_E_NOT_STOPPED, small, 8), 7u); // cut, terminated
    EXPECT_EQ(small[7], 0);
    // Zero stands both for a code without a text and for a null buffer.
    EXPECT_EQ(AMGetErrorTextW(E_FAIL, small, 8), 0u);
    EXPECT_EQ(AMGetErrorTextW(VFW_E_NOT_STOPPED, nullptr, 8), 0u);
}

} // namespace
