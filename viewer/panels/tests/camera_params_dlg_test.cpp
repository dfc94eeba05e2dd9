// The camera panel: the board's report, the grab format, the enabling rules and what the user's
// actions tell the main window.
#include "panel_fixture.h"

#include "velm/ui/surface.h"

#include <commctrl.h>

#include <QComboBox>
#include <QSlider>
#include <QtTest/QTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace velmora::testing {
namespace {

// Drives a camera panel created on the fixture's owner window and checks it from three sides: what
// its controls show, what its getters return and which notifications the owner receives. Setters
// stand for the board and the main window; the command, click and key helpers stand for the user.
// Reading notifications() also empties the list, so each check covers what happened since the last
// one. Tests that need to look at the panel in the middle of a notification install a handler,
// which runs while the panel's message is still being sent.
class CameraPanel : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        ASSERT_TRUE(camera.Create(owner_wnd));
        // Drops whatever creating the panel reported, so that a test sees just the notifications
        // it causes itself.
        notifications();
    }
    void TearDown() override {
        // The panel goes before the base fixture takes down the owner window it was created on.
        camera.DestroyWindow();
        PanelTest::TearDown();
    }
    CString item(int id) { return text(camera, id); }
    bool enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(camera.m_hWnd, id)); }
    // Sends the owner-side message directly, with the id in the low word and the code in the high
    // word. The control itself does not change, so this tests the panel's reaction alone.
    void command(int id, WORD code) {
        camera.SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                           reinterpret_cast<LPARAM>(::GetDlgItem(camera.m_hWnd, id)));
    }
    // Goes through the button itself, so a check box toggles before the panel hears of the click.
    void click(int id) { ::SendMessageW(::GetDlgItem(camera.m_hWnd, id), BM_CLICK, 0, 0); }
    // A key pressed on the Qt widget behind a control, as the user would.
    template <class W> void key(int id, Qt::Key k) {
        // The handle's widget contains the real Qt control, so the key must go to the child of
        // type W. Events are then processed so that anything the key queued has arrived before the
        // caller checks.
        QTest::keyClick(velm::ui::widget_of(::GetDlgItem(camera.m_hWnd, id))->findChild<W*>(), k);
        QCoreApplication::processEvents();
    }
    // A status with audio, as the poll shows it.
    static ORVSDI_CameraStatus status(BYTE flags, DWORD mode = 1, BYTE rate = 30) {
        // The values are positional and must follow the record's field order: 7 is the standard,
        // the last 1 is SMPTE and the flags come last.
        return ORVSDI_CameraStatus{7, mode, rate, 0, 1920, 1080, 1, flags};
    }

    CCameraParamsDlg camera;
};

// Setters called before a window exists must be harmless. Mode, SMPTE and the flags survive; rate,
// width, height, volume and the check boxes read back as zero.
TEST_F(CameraPanel, WithoutAWindowItHoldsOnlyTheModeAndFlags) {
    CCameraParamsDlg unmade;
    EXPECT_EQ(unmade.GetMode(), 0u);
    EXPECT_FALSE(unmade.IsLocked());
    EXPECT_FALSE(unmade.GetSMPTE());
    EXPECT_FALSE(unmade.IsAudioPresent());
    unmade.SetCameraStatus(status(CAMERA_FLAG_LOCKED | CAMERA_FLAG_AUDIO_PRESENT));
    unmade.SetVolume(500);
    unmade.SetGrabbing(TRUE);
    unmade.SetAudioPreview(TRUE);
    ORVSDI_CameraStatus want{};
    want.Mode = 1;
    want.SMPTE = 1;
    want.Flags = CAMERA_FLAG_LOCKED | CAMERA_FLAG_AUDIO_PRESENT;
    ORVSDI_CameraStatus got = unmade.GetCameraStatus();
    // Compares the whole record, so the 30, 1920 and 1080 passed in must come back as 0 and not
    // linger anywhere.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(got)), 0);
    EXPECT_EQ(unmade.GetVolume(), 0u);
    EXPECT_FALSE(unmade.IsGrabbing());
    EXPECT_FALSE(unmade.IsAudioPreview());
    EXPECT_EQ(unmade.GetOutputFormat(), 0);
}

// The format text is built from height, mode and rate: 1080 lines, mode 0 and rate 25 give
// 1080p@25. Without a lock, or at rate 0, the four derived fields show a dash, while the lock
// field still tells the truth. An unknown mode leaves the mode text empty but is written as
// interlaced in the format.
TEST_F(CameraPanel, TheStatusShowsAsTheBoardReportsIt) {
    struct Case {
        const char* what;
        ORVSDI_CameraStatus status;
        const char16_t* format;
        const char16_t* mode;
        const char16_t* rate;
        const char16_t* smpte;
        const char16_t* locked;
    } cases[] = {
        {"locked interlaced", status(CAMERA_FLAG_LOCKED), u"1080i@30", u"Interlaced", u"30", u"Yes",
         u"Yes"},
        {"locked progressive", status(CAMERA_FLAG_LOCKED, 0, 25), u"1080p@25", u"Progressive",
         u"25", u"Yes", u"Yes"},
        {"not locked", status(CAMERA_FLAG_AUDIO_PRESENT), u"-", u"-", u"-", u"-", u"No"},
        {"locked at rate 0", status(CAMERA_FLAG_LOCKED, 1, 0), u"-", u"-", u"-", u"-", u"Yes"},
        {"unknown mode", status(CAMERA_FLAG_LOCKED, 5), u"1080i@30", u"", u"30", u"Yes", u"Yes"},
    };
    for (const auto& c : cases) {
        // Set to fields before every row, so that finding frames afterwards proves the status
        // itself put it back.
        camera.SetTransferMode(TRANSFER_FIELDS);
        camera.SetCameraStatus(c.status);
        EXPECT_EQ(item(IDC_CAM_VIDEO_FORMAT), CString(c.format)) << c.what;
        EXPECT_EQ(item(IDC_CAM_MODE), CString(c.mode)) << c.what;
        EXPECT_EQ(item(IDC_CAM_RATE), CString(c.rate)) << c.what;
        EXPECT_EQ(item(IDC_CAM_SMPTE), CString(c.smpte)) << c.what;
        EXPECT_EQ(item(IDC_CAM_LOCKED), CString(c.locked)) << c.what;
        // The standard is shown even when the board is not locked, unlike the derived fields.
        EXPECT_EQ(item(IDC_CAM_STANDARD), CString(u"7")) << c.what;
        EXPECT_EQ(camera.GetTransferMode(), TRANSFER_FRAMES) << c.what;
        EXPECT_FALSE(enabled(IDC_CAM_TRANSFER)) << c.what;
    }
}

TEST_F(CameraPanel, CameraDataComesBackAsItWasSet) {
    ORVSDI_CameraData data{};
    data.PixelFormat = PIXEL_FORMAT_RGB_24BIT;
    data.TransferMode = TRANSFER_FRAMES;
    data.CameraStatus = status(CAMERA_FLAG_LOCKED | CAMERA_FLAG_AUDIO_PRESENT);
    data.AudioSampleFormat = AUDIO_FORMAT_16BIT;
    camera.SetCameraData(data);
    ORVSDI_CameraData got = camera.GetCameraData();
    // A byte comparison covers the fields that have no check of their own below.
    EXPECT_EQ(std::memcmp(&got, &data, sizeof(got)), 0);
    EXPECT_EQ(item(IDC_CAM_WIDTH), CString(u"1920"));
    EXPECT_EQ(item(IDC_CAM_AUDIO_PRESENT), CString(u"Yes"));

    // The fields are as wide as the record's: rate 8 bits, width and height 16.
    camera.SetRate(0x11E);
    // Bits above the field are dropped: 0x10780 keeps 0x780, which is 1920, just as rate 0x11E
    // keeps 0x1E, which is 30.
    camera.SetWidth(0x10780);
    EXPECT_EQ(camera.GetRate(), 0x1E);
    EXPECT_EQ(camera.GetWidth(), 0x780);
}

TEST_F(CameraPanel, TheCombosOfferTheSdkCodesInOrder) {
    struct Case {
        int id;
        std::vector<CString> items;
    } cases[] = {
        {IDC_CAM_OUTPUT_FORMAT, {u"YCrCb - 20bit", u"YCrCb - 16bit", u"RGB - 24bit"}},
        {IDC_CAM_TRANSFER, {u"Frames", u"Fields"}},
        {IDC_CAM_AUDIO_FORMAT, {u"24bit", u"16bit"}},
    };
    for (const auto& c : cases) {
        // Stops here on a wrong count, since the loop below reads by index. Comparing index by
        // index also makes a swapped pair of entries fail.
        ASSERT_EQ(camera.SendDlgItemMessage(c.id, CB_GETCOUNT), LRESULT(c.items.size())) << c.id;
        for (size_t i = 0; i < c.items.size(); ++i) {
            WCHAR got[32] = {};
            camera.SendDlgItemMessage(c.id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(got));
            EXPECT_EQ(CString(got), c.items[i]) << c.id;
        }
    }
}

// The rows encode four rules: the output format needs no grab running, the audio format needs
// audio and no grab, the preview box needs audio, and the volume needs audio and preview together.
// Labels follow their controls.
TEST_F(CameraPanel, ControlsAreEnabledByGrabAudioAndPreview) {
    struct Case {
        BOOL grabbing, audio, preview;
        bool output, audio_format, preview_box, volume;
    } cases[] = {
        {FALSE, FALSE, TRUE, true, false, false, false},
        {FALSE, TRUE, FALSE, true, true, true, false},
        {FALSE, TRUE, TRUE, true, true, true, true},
        {TRUE, TRUE, TRUE, false, false, true, true},
        {TRUE, FALSE, FALSE, false, false, false, false},
    };
    for (const auto& c : cases) {
        camera.SetAudioPreview(c.preview);
        camera.SetCameraStatus(status(c.audio ? CAMERA_FLAG_AUDIO_PRESENT : 0));
        camera.SetGrabbing(c.grabbing);
        // The row's index, taken from its distance to the start of the array, names the failing
        // case.
        const std::string row = std::to_string(&c - cases);
        EXPECT_EQ(enabled(IDC_CAM_OUTPUT_FORMAT), c.output) << row;
        EXPECT_EQ(enabled(IDC_CAM_OUTPUT_FORMAT_LABEL), c.output) << row;
        EXPECT_EQ(enabled(IDC_CAM_AUDIO_FORMAT), c.audio_format) << row;
        EXPECT_EQ(enabled(IDC_CAM_AUDIO_FORMAT_LABEL), c.audio_format) << row;
        EXPECT_EQ(enabled(IDC_CAM_PREVIEW), c.preview_box) << row;
        EXPECT_EQ(enabled(IDC_CAM_VOLUME), c.volume) << row;
        EXPECT_EQ(enabled(IDC_CAM_VOLUME_LABEL), c.volume) << row;
        EXPECT_EQ(item(IDC_CAM_GRAB), CString(c.grabbing ? u"Stop grab" : u"Start grab")) << row;
    }
    // Covers all rows at once: setters called by the program must not notify, or the main window
    // would be answering its own changes.
    EXPECT_TRUE(notifications().empty());
}

// The cases share one panel and depend on their order: the preview click turns preview on, which
// enables the volume slider for the key step after it.
TEST_F(CameraPanel, UserActionsNotifyTheMainWindowOnce) {
    // Audio must be present first, otherwise the preview box is disabled and the click does
    // nothing.
    camera.SetCameraStatus(status(CAMERA_FLAG_AUDIO_PRESENT));
    const std::vector<Notification> apply{{IDD_CAMERA_PARAMS, PN_CAMERA_APPLY}};
    const std::vector<Notification> audio{{IDD_CAMERA_PARAMS, PN_CAMERA_AUDIO}};
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<Notification> want;
    } cases[] = {
        {"output format chosen", [&] { command(IDC_CAM_OUTPUT_FORMAT, CBN_SELCHANGE); }, apply},
        {"transfer chosen", [&] { command(IDC_CAM_TRANSFER, CBN_SELCHANGE); }, apply},
        {"audio format chosen", [&] { command(IDC_CAM_AUDIO_FORMAT, CBN_SELCHANGE); }, apply},
        {"output format picked by key",
         [&] { key<QComboBox>(IDC_CAM_OUTPUT_FORMAT, Qt::Key_Down); }, apply},
        {"output format opened", [&] { command(IDC_CAM_OUTPUT_FORMAT, CBN_DROPDOWN); }, {}},
        {"Enter", [&] { camera.SendMessage(WM_COMMAND, IDOK); }, apply},
        {"hidden Apply", [&] { click(IDC_CAM_APPLY); }, apply},
        {"preview clicked", [&] { click(IDC_CAM_PREVIEW); }, audio},
        {"volume stepped by key (preview on)", [&] { key<QSlider>(IDC_CAM_VOLUME, Qt::Key_Right); },
         audio},
        {"volume dragged",
         [&] {
             HWND volume = ::GetDlgItem(camera.m_hWnd, IDC_CAM_VOLUME);
             // Four scroll messages make up one drag, yet just one notification may result.
             for (WORD code : {TB_THUMBTRACK, TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK})
                 camera.SendMessage(WM_HSCROLL, MAKEWPARAM(code, 0),
                                    reinterpret_cast<LPARAM>(volume));
         },
         audio},
        {"other scroll bar ends", [&] { camera.SendMessage(WM_HSCROLL, TB_ENDTRACK, 0); }, {}},
    };
    for (const auto& c : cases) {
        c.act();
        // Comparing the full list catches a doubled notification as well as a missing one.
        EXPECT_EQ(notifications(), c.want) << c.what;
    }
}

TEST_F(CameraPanel, PreviewControlsAreUpdatedBeforeTheMainWindowHears) {
    camera.SetCameraStatus(status(CAMERA_FLAG_AUDIO_PRESENT));
    std::vector<bool> volume_enabled;
    // Runs during the click, so it sees the panel exactly as the main window would when the
    // message arrives. Returning no value lets the message go on as usual.
    handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND) {
            volume_enabled.push_back(enabled(IDC_CAM_VOLUME));
            EXPECT_EQ(bool(camera.IsAudioPreview()), volume_enabled.back());
        }
        return std::nullopt;
    };
    click(IDC_CAM_PREVIEW);
    click(IDC_CAM_PREVIEW);
    // One entry per click: preview goes on, then off, and the volume slider has already followed
    // each time.
    EXPECT_EQ(volume_enabled, (std::vector<bool>{true, false}));
}

// The main window's grab handler may put the button back; its text follows what it left.
TEST_F(CameraPanel, TheGrabButtonShowsTheStateTheMainWindowLeft) {
    struct Case {
        bool refuse;
        const char16_t* text;
    } cases[] = {{false, u"Stop grab"}, {true, u"Start grab"}};
    for (const auto& c : cases) {
        // The accepted case leaves the panel grabbing, so each case starts again from a stopped
        // one.
        camera.SetGrabbing(FALSE);
        std::vector<BOOL> seen_down;
        handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (msg == WM_COMMAND) {
                // The button already counts as down when the main window hears of it.
                seen_down.push_back(camera.IsGrabbing());
                if (c.refuse)
                    camera.SetGrabbing(FALSE);
            }
            return std::nullopt;
        };
        click(IDC_CAM_GRAB);
        EXPECT_EQ(seen_down, std::vector<BOOL>{TRUE}) << c.refuse;
        EXPECT_EQ(item(IDC_CAM_GRAB), CString(c.text)) << c.refuse;
        // Setting the button back from inside the handler must not cause a second notification.
        EXPECT_EQ(notifications(),
                  (std::vector<Notification>{{IDD_CAMERA_PARAMS, PN_CAMERA_GRAB}}));
    }
}

TEST_F(CameraPanel, VolumeRunsOverSixteenBits) {
    // Both ends and the middle come back exactly, so the slider loses no precision.
    for (UINT volume : {0u, 0x8000u, 0xFFFFu}) {
        camera.SetVolume(volume);
        EXPECT_EQ(camera.GetVolume(), volume);
    }
    camera.SetVolume(0x12345);
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345.
    EXPECT_EQ(camera.GetVolume(), 0x2345u);
}

TEST_F(CameraPanel, LockAndAudioShowGreenForYesAndRedForNo) {
    // The colour most of the edit's painted pixels have: its background.
    auto colour_of = [&](int id) {
        // Renders the widget as it is painted, so the colour is tested as the user sees it and not
        // as a stored setting.
        QImage shown = velm::ui::widget_of(::GetDlgItem(camera.m_hWnd, id))->grab().toImage();
        std::map<QRgb, int> counts;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ++counts[shown.pixel(x, y)];
        QRgb most =
            std::ranges::max_element(counts, {}, [](const auto& c) { return c.second; })->first;
        // Qt and Win32 pack red and blue in opposite order, so the colour is rebuilt from its
        // parts.
        return RGB(qRed(most), qGreen(most), qBlue(most));
    };
    camera.SetCameraStatus(status(CAMERA_FLAG_LOCKED));
    EXPECT_EQ(colour_of(IDC_CAM_LOCKED), RGB(0, 255, 64));
    EXPECT_EQ(colour_of(IDC_CAM_AUDIO_PRESENT), RGB(255, 0, 0));
    // Swaps the two flags, so each field is seen in both colours and must repaint when its state
    // changes.
    camera.SetCameraStatus(status(CAMERA_FLAG_AUDIO_PRESENT));
    EXPECT_EQ(colour_of(IDC_CAM_LOCKED), RGB(255, 0, 0));
    EXPECT_EQ(colour_of(IDC_CAM_AUDIO_PRESENT), RGB(0, 255, 64));
}

} // namespace
} // namespace velmora::testing
