// The statistics panel shows the counters it is given as unsigned decimal numbers.
#include "panel_fixture.h"

namespace velmora::testing {
namespace {

using StatisticsPanel = PanelTest;

// Ties an edit's control id to the getter and setter that work on it, so the test can run the same
// checks over the whole table.
struct Counter {
    int id;
    UINT (CStatisticsDlg::*get)() const;
    void (CStatisticsDlg::*set)(UINT);
};

const Counter kCounters[] = {
    {IDC_STAT_VIDEO_CAMERA_RATE, &CStatisticsDlg::GetVideoCameraRate,
     &CStatisticsDlg::SetVideoCameraRate},
    {IDC_STAT_VIDEO_GRABBING_RATE, &CStatisticsDlg::GetVideoGrabbingRate,
     &CStatisticsDlg::SetVideoGrabbingRate},
    {IDC_STAT_VIDEO_GRABBING_COUNT, &CStatisticsDlg::GetVideoGrabbingCount,
     &CStatisticsDlg::SetVideoGrabbingCount},
    {IDC_STAT_VIDEO_DROP_COUNT, &CStatisticsDlg::GetVideoDropCount,
     &CStatisticsDlg::SetVideoDropCount},
    {IDC_STAT_VIDEO_OVERRUN_COUNT, &CStatisticsDlg::GetVideoOverrunCount,
     &CStatisticsDlg::SetVideoOverrunCount},
    {IDC_STAT_VIDEO_TIMESTAMP, &CStatisticsDlg::GetVideoTimestamp,
     &CStatisticsDlg::SetVideoTimestamp},
    {IDC_STAT_AUDIO_CAMERA_RATE, &CStatisticsDlg::GetAudioCameraRate,
     &CStatisticsDlg::SetAudioCameraRate},
    {IDC_STAT_AUDIO_GRABBING_RATE, &CStatisticsDlg::GetAudioGrabbingRate,
     &CStatisticsDlg::SetAudioGrabbingRate},
    {IDC_STAT_AUDIO_GRABBING_COUNT, &CStatisticsDlg::GetAudioGrabbingCount,
     &CStatisticsDlg::SetAudioGrabbingCount},
    {IDC_STAT_AUDIO_DROP_COUNT, &CStatisticsDlg::GetAudioDropCount,
     &CStatisticsDlg::SetAudioDropCount},
    {IDC_STAT_AUDIO_OVERRUN_COUNT, &CStatisticsDlg::GetAudioOverrunCount,
     &CStatisticsDlg::SetAudioOverrunCount},
};

// Hidden (as on a first start) the edits still take the numbers; counters above 2^31 stay
// positive.
TEST_F(StatisticsPanel, EachCounterShowsInItsEditAsAnUnsignedNumber) {
    CStatisticsDlg statistics;
    // The 5 must not be remembered: the getter has to give 0 as long as there is no edit to hold
    // the number.
    for (const auto& counter : kCounters) {
        (statistics.*counter.set)(5);
        EXPECT_EQ((statistics.*counter.get)(), 0u) << counter.id; // no window yet
    }
    ASSERT_TRUE(statistics.Create(owner_wnd));
    ASSERT_FALSE(statistics.IsWindowVisible());
    // 2147483648 is 2^31, the first value that a signed conversion would show with a minus sign;
    // 4294967295 is the largest UINT and would come out as -1.
    struct Value {
        UINT value;
        const char16_t* shown;
    } values[] = {{0, u"0"}, {2147483648u, u"2147483648"}, {4294967295u, u"4294967295"}};
    for (const auto& counter : kCounters) {
        for (const auto& v : values) {
            (statistics.*counter.set)(v.value);
            EXPECT_EQ(text(statistics, counter.id), CString(v.shown)) << counter.id;
            EXPECT_EQ((statistics.*counter.get)(), v.value) << counter.id;
        }
        (statistics.*counter.set)(UINT(counter.id));
    }
    // The loop above left each counter set to its own control id. Had two setters written to the
    // same edit, the later id would have replaced the earlier one and the earlier counter would
    // fail here.
    for (const auto& counter : kCounters) // each went to its own edit
        EXPECT_EQ((statistics.*counter.get)(), UINT(counter.id));
    // The getter reads the edit's text itself, so text that is not a number has to come back as 0.
    statistics.SetDlgItemText(IDC_STAT_VIDEO_DROP_COUNT, u"none");
    EXPECT_EQ(statistics.GetVideoDropCount(), 0u);
    // Neither creating the panel nor changing its edits from code may leave a notification behind.
    EXPECT_TRUE(notifications().empty());
}

} // namespace
} // namespace velmora::testing
