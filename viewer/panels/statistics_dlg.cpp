/*
 * Stores each grab figure as text in one of the panel's controls, with no copy in a member. A
 * setter passes its number through SetCounter into the control, and the matching getter has
 * GetCounter parse that text again. Both halves of a pair come from one macro line, so they share
 * a control id. What a getter returns is therefore whatever the panel shows at that moment.
 */
#include "statistics_dlg.h"

#include "panel_text.h"

IMPLEMENT_DYNAMIC(CStatisticsDlg, CFloatingDlg)

CStatisticsDlg::CStatisticsDlg() : CFloatingDlg(IDD, FALSE, 0) {}

UINT CStatisticsDlg::GetCounter(int nID) const {
    return GetUnsignedText(*this, nID);
}

void CStatisticsDlg::SetCounter(int nID, UINT nValue) {
    SetUnsignedText(*this, nID, nValue, TRUE);
}

#define VELMORA_STATISTIC(Name, id)                                                                \
    UINT CStatisticsDlg::Get##Name() const {                                                       \
        return GetCounter(id);                                                                     \
    }                                                                                              \
    void CStatisticsDlg::Set##Name(UINT nValue) {                                                  \
        SetCounter(id, nValue);                                                                    \
    }

// The name must match a pair declared in the header: a virtual method declared there without its
// line here fails to link.
VELMORA_STATISTIC(VideoCameraRate, IDC_STAT_VIDEO_CAMERA_RATE)
VELMORA_STATISTIC(VideoGrabbingRate, IDC_STAT_VIDEO_GRABBING_RATE)
VELMORA_STATISTIC(VideoGrabbingCount, IDC_STAT_VIDEO_GRABBING_COUNT)
VELMORA_STATISTIC(VideoDropCount, IDC_STAT_VIDEO_DROP_COUNT)
VELMORA_STATISTIC(VideoOverrunCount, IDC_STAT_VIDEO_OVERRUN_COUNT)
VELMORA_STATISTIC(VideoTimestamp, IDC_STAT_VIDEO_TIMESTAMP)
VELMORA_STATISTIC(AudioCameraRate, IDC_STAT_AUDIO_CAMERA_RATE)
VELMORA_STATISTIC(AudioGrabbingRate, IDC_STAT_AUDIO_GRABBING_RATE)
VELMORA_STATISTIC(AudioGrabbingCount, IDC_STAT_AUDIO_GRABBING_COUNT)
VELMORA_STATISTIC(AudioDropCount, IDC_STAT_AUDIO_DROP_COUNT)
VELMORA_STATISTIC(AudioOverrunCount, IDC_STAT_AUDIO_OVERRUN_COUNT)
