// Camera status and the real-time connection flag.
#include "camera_status.h"

#include "arg_checks.h"

namespace orvsdi {

namespace {

// Receiver register 0x022: interlaced input, 24 Hz input, register set of the audio status.
constexpr WORD kReceiverMode = 0x022;
constexpr WORD kInterlacedBit = 1u << 11;
constexpr WORD kRate24Bit = 1u << 13;
constexpr WORD kRegisterSetBit = 1u << 14;
// Both arrays are indexed by the selected register set: 0x202 goes with mask 0x1E, 0x403 with
// 0xF0. Keep the pairs aligned.
constexpr WORD kAudioStatus[2] = {0x202, 0x403};
constexpr WORD kAudioMask[2] = {0x1E, 0xF0};

#pragma pack(push, 1)
// Packed so that Status starts right after the four bytes of Result, without padding.
struct SdiStatusAnswer {
    ULONG Result;
    VELM_SDI_STATUS Status;
};
#pragma pack(pop)

// Embedded audio in the status register of the receiver's register set (mode register bit 14).
bool audio_present(ORVSDI_GIS& gis, BYTE port) {
    // A failed read leaves 0, which selects register set 0; a failed audio read likewise counts as
    // no audio.
    WORD mode = 0;
    read_receiver_register(gis, port, kReceiverMode, mode);
    const int set = (mode & kRegisterSetBit) ? 1 : 0;
    WORD audio = 0;
    read_receiver_register(gis, port, kAudioStatus[set], audio);
    return (audio & kAudioMask[set]) != 0;
}

} // namespace

BYTE camera_rate(DWORD measured, bool rate_24, bool interlaced) {
    // Adding 2 before the integer division rounds to the nearest multiple of 5: 29 gives 31 / 5 *
    // 5 = 30, and 27 gives 29 / 5 * 5 = 25. A measured 24 also becomes 25, which is why the 24 Hz
    // flag is needed to tell the two apart.
    DWORD rate = measured < 24 ? 0 : (measured + 2) / 5 * 5;
    if (rate == 25 && rate_24)
        rate = 24;
    // Doubling comes last, so a flagged 24 Hz interlaced input reports 48.
    if (interlaced)
        rate *= 2;
    return static_cast<BYTE>(rate);
}

StatusWord read_camera_status(ORVSDI_GIS& gis, BYTE port, ORVSDI_CameraStatus& out) {
    port &= 0xFE;
    VELMCTL_HEADER request{};
    SdiStatusAnswer sdi{};
    StatusWord status =
        gis.IOCtl(VELMCTL_GET_SDI_STATUS, port, &request, sizeof(request), &sdi, sizeof(sdi));
    // Returns before the first write to out, so the caller's structure stays untouched.
    if (status_byte(status) != ORVSDI_STATUS_OK)
        return status;
    out.Standard = sdi.Status.Mode;
    out.SMPTE = sdi.Status.SMPTE;
    out.Flags = sdi.Status.Status ? CAMERA_FLAG_LOCKED : 0;

    WORD mode = 0; // a failed read counts as 0
    read_receiver_register(gis, port, kReceiverMode, mode);
    out.Mode = (mode & kInterlacedBit) ? CAMERA_MODE_INTERLACED : CAMERA_MODE_PROGRESSIVE;
    // Zeroed first, so a failed statistics request gives a measured rate of 0 and a reported rate
    // of 0.
    ORVSDI_GrabStat stat{};
    read_grab_stat(gis, port, stat);
    // The test of out.Mode relies on CAMERA_MODE_PROGRESSIVE being 0 and CAMERA_MODE_INTERLACED
    // being nonzero.
    out.Rate = camera_rate(stat.CameraRate, (mode & kRate24Bit) != 0, out.Mode != 0);

    VELM_ANSWER_FRAME_SIZE size{};
    status =
        gis.IOCtl(VELMCTL_LEARN_FRAME_SIZE, port, &request, sizeof(request), &size, sizeof(size));
    // On failure Width and Height keep the caller's values, although the fields above are already
    // filled in and the failure is returned.
    if (status_byte(status) == ORVSDI_STATUS_OK) {
        out.Width = static_cast<WORD>(size.Pixels);
        out.Height = static_cast<WORD>(size.Lines);
    }
    // The audio registers are read only for a locked input; without lock the flag stays clear.
    if ((out.Flags & CAMERA_FLAG_LOCKED) && audio_present(gis, port))
        out.Flags |= CAMERA_FLAG_AUDIO_PRESENT;
    return status;
}

StatusWord read_camera_connected(ORVSDI_GIS& gis, BYTE port, BYTE& connected) {
    VELMCTL_HEADER request{};
    VELM_ANSWER_U8 answer{};
    // Masking the lowest bit sends ports 0 and 1 both to port 0. The answer's value is passed on
    // as it is, and connected is unchanged on failure.
    const StatusWord status = gis.IOCtl(VELMCTL_GET_SDI_REALTIME_STATUS, port & 0xFE, &request,
                                        sizeof(request), &answer, sizeof(answer));
    if (status_byte(status) == ORVSDI_STATUS_OK)
        connected = answer.Value;
    return status;
}

} // namespace orvsdi

using namespace orvsdi;

BYTE ORVSDI_GetCameraStatus(ORVSDI_HGRABBER hGrabber, BYTE port,
                            ORVSDI_CameraStatus* pCameraStatus) {
    const GrabberRef gis = grabber_on_port(hGrabber, port, pCameraStatus, u"pCameraStatus",
                                           GRAB_SITE("ORVSDI_GetCameraStatus"));
    return gis ? status_byte(read_camera_status(*gis, port, *pCameraStatus))
               : ORVSDI_STATUS_INVALID_PARAMETER;
}

BYTE ORVSDI_IsCameraConnected(ORVSDI_HGRABBER hGrabber, BYTE port, BYTE* pConnected) {
    const GrabberRef gis = grabber_on_port(hGrabber, port, pConnected, u"pConnected",
                                           GRAB_SITE("ORVSDI_IsCameraConnected"));
    return gis ? status_byte(read_camera_connected(*gis, port, *pConnected))
               : ORVSDI_STATUS_INVALID_PARAMETER;
}
