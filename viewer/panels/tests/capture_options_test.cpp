// The capture options dialogs: what they show of a record, how they edit it and what OK takes.
#include "panel_fixture.h"

#include "panels/capture_options.h"
#include "velm/ui/dialog_service.h"
#include "velm/ui/modal_hook.h"

#include <TalMovieMaker.h>
#include <commctrl.h>

#include <cstring>
#include <functional>
#include <string>

namespace velmora::testing {
namespace {

using velm::ui::RecordingDialogService;

// Runs the options dialogs modally and scripts them from inside. Run installs a hook that receives
// the dialog's window, stores it in dlg and performs the test's actions there; the helpers for
// text, clicks and state all work on dlg, so they are valid only while the dialog is open. Message
// boxes and file or folder requests go to a recording service, which answers from queues the test
// fills beforehand. Results are read from the dialog's own m_Options after DoModal returns, since
// the record passed in is not changed.
class CaptureOptions : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Must be in place before any dialog runs, as a real message box would wait for a user.
        velm::ui::set_dialog_service(boxes);
        record.ImageType = IMAGE_TYPE_BMP;
        record.AppendFileName = APPEND_DATE_TIME;
        record.Event = CAPTURE_EVENT_CONTINUOUS;
    }
    void TearDown() override {
        // The hook refers to things that lived in a finished call, so it is removed before the
        // windows are taken down.
        velm::ui::set_modal_hook({});
        velm::ui::set_dialog_service(nullptr);
        PanelTest::TearDown();
    }
    // Runs the dialog with `act` inside it; the result of DoModal.
    INT_PTR Run(CCaptureOptions& dialog, const std::function<void()>& act) {
        // Called from within DoModal, which does not return until the dialog ends; this is the one
        // place where the test can act on it.
        velm::ui::set_modal_hook([&](HWND hwnd) {
            dlg = hwnd;
            // The GUI layer disables an owned window's widgets with its owner's: a click
            // would not reach the buttons.
            ::EnableWindow(owner, TRUE);
            act();
            // Cancels a dialog that act left open; an ended one is gone before this arrives.
            ::PostMessageW(dlg, WM_CLOSE, 0, 0);
        });
        return dialog.DoModal();
    }
    CString Text(int id) {
        // Twice the size of a record's name field, so that text too long for the field would be
        // seen whole.
        WCHAR text[MAX_PATH * 2] = {};
        GetDlgItemTextW(dlg, id, text, MAX_PATH * 2);
        return text;
    }
    void SetText(int id, LPCWSTR text) { SetDlgItemTextW(dlg, id, text); }
    void Click(int id) { SendMessageW(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dlg, id)); }
    bool Checked(int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
    static void Name(CaptureModeOptions& r, const char16_t* name) {
        // Clears the entire old name first, because copy writes no terminator and a shorter name
        // would keep the tail of a longer one.
        std::memset(r.FileName, 0, sizeof(r.FileName));
        std::u16string(name).copy(r.FileName, MAX_PATH - 1);
    }

    std::shared_ptr<RecordingDialogService> boxes = std::make_shared<RecordingDialogService>();
    CaptureModeOptions record{};
    HWND dlg = nullptr;
};

// The format decides the extension even when the name carries another: velmora.bmp with JPEG shows
// velmora.jpg. An empty name becomes untitled with the extension added. OK stores what was shown.
TEST_F(CaptureOptions, TheFileNameShowsWithTheExtensionOfTheFormat) {
    struct Case {
        const char16_t* name;
        DWORD imageType;
        bool avi;
        const char16_t* shown;
    } cases[] = {
        {u"/tmp/velmora.bmp", IMAGE_TYPE_JPEG, false, u"/tmp/velmora.jpg"},
        {u"", IMAGE_TYPE_TIFF, false, u"untitled.tif"},
        {u"/tmp/clip.bmp", IMAGE_TYPE_JPEG, true, u"/tmp/clip.avi"},
        {u"", 0, true, u"untitled.avi"},
    };
    for (const Case& c : cases) {
        Name(record, c.name);
        record.ImageType = c.imageType;
        CSingleFrameOpts single(record, owner_wnd);
        CAVIOpts avi(record, owner_wnd, 0);
        // The cast gives both branches the common base type, so one call to Run serves either
        // dialog.
        CCaptureOptions& dialog = c.avi ? static_cast<CCaptureOptions&>(avi) : single;
        EXPECT_EQ(Run(dialog,
                      [&] {
                          EXPECT_EQ(Text(IDC_OPT_FILE_NAME), CString(c.shown));
                          Click(IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(std::u16string(dialog.m_Options.FileName), c.shown);
    }

    // A series names a folder: no extension.
    Name(record, u"/tmp/run.1");
    CMultipleFrameOpts series(record, owner_wnd);
    // The .1 looks like an extension but belongs to the folder's name and must stay. The script
    // leaves the dialog open, so Run's posted close cancels it.
    Run(series, [&] { EXPECT_EQ(Text(IDC_OPT_FILE_NAME), CString(u"/tmp/run.1")); });
}

TEST_F(CaptureOptions, JpegThenSingleFrameShowsJpgInTheDialog) {
    CCaptureSettingsDlg panel;
    ASSERT_TRUE(panel.Create(owner_wnd));
    ::SendMessageW(::GetDlgItem(panel.m_hWnd, IDC_CAPT_JPEG), BM_CLICK, 0, 0);
    ::SendMessageW(::GetDlgItem(panel.m_hWnd, IDC_CAPT_SINGLE), BM_CLICK, 0, 0);
    CString shown;
    // Installed by hand because the panel opens the dialog from its own click, not through Run.
    velm::ui::set_modal_hook([&](HWND hwnd) {
        dlg = hwnd;
        ::EnableWindow(owner, TRUE); // as in Run
        shown = Text(IDC_OPT_FILE_NAME);
        // Nothing else closes the dialog here, and the click that opened it returns only once it
        // has ended.
        Click(IDCANCEL);
    });
    ::SendMessageW(::GetDlgItem(panel.m_hWnd, IDC_CAPT_SINGLE_OPTS), BM_CLICK, 0, 0);
    // Twelve characters are the backslash and velmora.jpg; the folder before them is not checked.
    EXPECT_EQ(shown.Right(12), CString(u"\\velmora.jpg"));
    panel.DestroyWindow();
}

TEST_F(CaptureOptions, DurationsShowTwoDigitsAndAZeroPeriodBecomesContinuous) {
    record.Event = CAPTURE_EVENT_EVERY;
    // Asks for a capture at every interval but gives an interval of zero, which the dialog must
    // show as continuous.
    record.captEvery = {0, 0, 0, 0};
    record.LimitTime = {1, 2, 3, 0};
    record.TotalLimitTime = {23, 59, 9, 0};
    CMultipleFrameOpts zero(record, owner_wnd);
    Run(zero, [&] {
        EXPECT_TRUE(Checked(IDC_OPT_CONTINUOUS));
        EXPECT_FALSE(Checked(IDC_OPT_CAPTURE_EVERY));
        EXPECT_FALSE(Enabled(IDC_OPT_EVERY_HOURS));
        EXPECT_FALSE(Enabled(IDC_OPT_EVENT_FRAMES_SPIN));
        EXPECT_EQ(Text(IDC_OPT_EVERY_SECONDS), CString(u"00"));
        EXPECT_EQ(Text(IDC_OPT_EVENT_HOURS), CString(u"01"));
        EXPECT_EQ(Text(IDC_OPT_EVENT_SECONDS), CString(u"03"));
        EXPECT_EQ(Text(IDC_OPT_TOTAL_HOURS), CString(u"23"));
        EXPECT_EQ(Text(IDC_OPT_TOTAL_SECONDS), CString(u"09"));
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_OPT_EVERY_HOURS_SPIN, UDM_GETRANGE32, 0, 0), 0);
        // Starts at values no range has, so a message that fills in nothing is noticed.
        int low = -1, high = -1;
        SendDlgItemMessageW(dlg, IDC_OPT_TOTAL_MINUTES_SPIN, UDM_GETRANGE32, WPARAM(&low),
                            LPARAM(&high));
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 59);
        SendDlgItemMessageW(dlg, IDC_OPT_TOTAL_HOURS_SPIN, UDM_GETRANGE32, WPARAM(&low),
                            LPARAM(&high));
        EXPECT_EQ(high, 23);
        // Choosing the interval enables its fields at once, before any period has been entered.
        Click(IDC_OPT_CAPTURE_EVERY);
        EXPECT_TRUE(Enabled(IDC_OPT_EVERY_HOURS));
        EXPECT_TRUE(Enabled(IDC_OPT_EVENT_FRAMES_SPIN));
        // Accepted with the period still 0:0:0.
        SetText(IDC_OPT_EVENT_MINUTES, u"7");
        Click(IDOK);
    });
    // With the period still at zero, OK turns the event back to continuous while the other edits
    // are kept.
    EXPECT_EQ(zero.m_Options.Event, CAPTURE_EVENT_CONTINUOUS);
    EXPECT_EQ(zero.m_Options.LimitTime.wMinutes, 7);
    EXPECT_EQ(zero.m_Options.TotalLimitTime.wHours, 23);

    // The opposite way: ten seconds is a real interval, so it opens as chosen, and clearing it to
    // 00 makes OK fall back to continuous.
    record.captEvery = {0, 0, 10, 0};
    CMultipleFrameOpts every(record, owner_wnd);
    Run(every, [&] {
        EXPECT_TRUE(Checked(IDC_OPT_CAPTURE_EVERY));
        EXPECT_TRUE(Enabled(IDC_OPT_EVERY_HOURS));
        SetText(IDC_OPT_EVERY_SECONDS, u"00");
        Click(IDOK);
    });
    EXPECT_EQ(every.m_Options.Event, CAPTURE_EVENT_CONTINUOUS);
    EXPECT_EQ(DurationMs(every.m_Options.captEvery), 0u);

    // The record still holds ten seconds, as the dialog before edited only its own copy. Left
    // alone, the interval event survives OK.
    CMultipleFrameOpts kept(record, owner_wnd);
    Run(kept, [&] { Click(IDOK); });
    EXPECT_EQ(kept.m_Options.Event, CAPTURE_EVENT_EVERY);
}

// Zero means no limit and is shown as a word, so the dialog must translate both ways: 0 to
// Unlimited on show, and Unlimited back to 0 on OK.
TEST_F(CaptureOptions, AFrameLimitOfZeroReadsUnlimited) {
    record.LimitDisk = 0;
    record.TotalLimitDisk = 12;
    CMultipleFrameOpts dialog(record, owner_wnd);
    Run(dialog, [&] {
        EXPECT_EQ(Text(IDC_OPT_EVENT_FRAMES), CString(u"Unlimited"));
        EXPECT_EQ(Text(IDC_OPT_TOTAL_FRAMES), CString(u"12"));
        int low = -1, high = -1;
        SendDlgItemMessageW(dlg, IDC_OPT_TOTAL_FRAMES_SPIN, UDM_GETRANGE32, WPARAM(&low),
                            LPARAM(&high));
        EXPECT_EQ(high, 5000);
        SetText(IDC_OPT_TOTAL_FRAMES, u"0"); // typed
        // The word replaces the typed 0 immediately, without waiting for OK.
        EXPECT_EQ(Text(IDC_OPT_TOTAL_FRAMES), CString(u"Unlimited"));
        SetText(IDC_OPT_TOTAL_FRAMES, u"3");
        // Scrolled down to 0 by the spin.
        HWND spin = GetDlgItem(dlg, IDC_OPT_EVENT_FRAMES_SPIN);
        // Reproduces by hand what a spin control does at its lower end: the position moves, the
        // text becomes 0 and the dialog gets a scroll message.
        SendMessageW(spin, UDM_SETPOS32, 0, 0);
        SetText(IDC_OPT_EVENT_FRAMES, u"0");
        SendMessageW(dlg, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), LPARAM(spin));
        EXPECT_EQ(Text(IDC_OPT_EVENT_FRAMES), CString(u"Unlimited"));
        Click(IDOK);
    });
    EXPECT_EQ(dialog.m_Options.LimitDisk, 0u);
    EXPECT_EQ(dialog.m_Options.TotalLimitDisk, 3u);

    // The AVI options show only the total limit.
    record.LimitDisk = 40;
    record.TotalLimitDisk = 0;
    CAVIOpts avi(record, owner_wnd, 0);
    Run(avi, [&] {
        EXPECT_EQ(Text(IDC_OPT_TOTAL_FRAMES), CString(u"Unlimited"));
        EXPECT_TRUE(Enabled(IDC_OPT_TOTAL_FRAMES));
        SetText(IDC_OPT_TOTAL_FRAMES, u"250");
        Click(IDOK);
    });
    EXPECT_EQ(avi.m_Options.TotalLimitDisk, 250u);
    // The limit per event has no control in this dialog, so its 40 must pass through unchanged.
    EXPECT_EQ(avi.m_Options.LimitDisk, 40u);
}

TEST_F(CaptureOptions, AnEmptyNameKeepsTheDialogOpenWithItsMessage) {
    Name(record, u"/tmp/shot.bmp");
    CSingleFrameOpts dialog(record, owner_wnd);
    EXPECT_EQ(Run(dialog,
                  [&] {
                      SetText(IDC_OPT_FILE_NAME, u"");
                      Click(IDOK);
                      EXPECT_TRUE(IsWindow(dlg));
                      // A failure here leaves only the script; the posted close then cancels the
                      // dialog, so the test ends instead of hanging.
                      ASSERT_EQ(boxes->message_boxes.size(), 1u);
                      EXPECT_EQ(boxes->message_boxes[0].text, u"Empty file/path name specified.");
                      SetText(IDC_OPT_FILE_NAME, u"/tmp/other");
                      Click(IDOK);
                  }),
              IDOK);
    // The name typed without an extension gets the one for the record's image type.
    EXPECT_EQ(std::u16string(dialog.m_Options.FileName), u"/tmp/other.bmp");
}

// Position is a zero-based index into six entries, so 4 is Bottom Center. It is enabled while
// either stamp is ticked; the message text depends on the message stamp alone.
TEST_F(CaptureOptions, StampsEnableTheirControlsAndOkReadsTheRest) {
    record.Position = 4;
    std::u16string(u"old").copy(record.Message, MAX_PATH - 1);
    record.FreezeLive = 1;
    CMultipleFrameOpts dialog(record, owner_wnd);
    Run(dialog, [&] {
        ASSERT_EQ(SendDlgItemMessageW(dlg, IDC_OPT_POSITION, CB_GETCOUNT, 0, 0), 6);
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_OPT_POSITION, CB_GETCURSEL, 0, 0), 4);
        WCHAR item[32] = {};
        SendDlgItemMessageW(dlg, IDC_OPT_POSITION, CB_GETLBTEXT, 4, LPARAM(item));
        EXPECT_EQ(CString(item), CString(u"Bottom Center"));
        EXPECT_EQ(Text(IDC_OPT_MESSAGE), CString(u"old"));
        EXPECT_TRUE(Checked(IDC_OPT_FREEZE_LIVE));
        EXPECT_FALSE(Enabled(IDC_OPT_POSITION));
        EXPECT_FALSE(Enabled(IDC_OPT_MESSAGE));
        Click(IDC_OPT_INSERT_TIMESTAMP);
        EXPECT_TRUE(Checked(IDC_OPT_INSERT_TIMESTAMP));
        EXPECT_TRUE(Enabled(IDC_OPT_POSITION));
        EXPECT_FALSE(Enabled(IDC_OPT_MESSAGE));
        Click(IDC_OPT_INSERT_MESSAGE);
        EXPECT_TRUE(Enabled(IDC_OPT_MESSAGE));
        Click(IDC_OPT_INSERT_TIMESTAMP);
        EXPECT_FALSE(Checked(IDC_OPT_INSERT_TIMESTAMP));
        // The time stamp is off again, but the message stamp still needs a position.
        EXPECT_TRUE(Enabled(IDC_OPT_POSITION));
        // Changes the selection without any notification, so OK has to read the combo itself.
        SendDlgItemMessageW(dlg, IDC_OPT_POSITION, CB_SETCURSEL, 1, 0);
        SetText(IDC_OPT_MESSAGE, std::u16string(300, u'm').c_str());
        Click(IDC_OPT_APPEND_3);
        Click(IDC_OPT_FREEZE_LIVE);
        Click(IDC_OPT_BUFFER_FRAMES);
        Click(IDOK);
    });
    const CaptureModeOptions& got = dialog.m_Options;
    EXPECT_EQ(got.InsertMessage, 1u);
    EXPECT_EQ(got.InsertTimestamp, 0u);
    EXPECT_EQ(got.InsertDate, 0u);
    EXPECT_EQ(got.Position, 1u);
    // The 300 characters are cut to one less than MAX_PATH, leaving room for the terminator.
    EXPECT_EQ(std::u16string(got.Message), std::u16string(MAX_PATH - 1, u'm'));
    EXPECT_EQ(got.AppendFileName, 1055u);
    // Freezing started at 1 and buffering at 0, so one click each reverses both.
    EXPECT_EQ(got.FreezeLive, 0u);
    EXPECT_EQ(got.BufferFrames, 1u);
}

TEST_F(CaptureOptions, BrowsingAsksForAFileOrAFolder) {
    Name(record, u"/tmp/shots/image.bmp");
    record.ImageType = IMAGE_TYPE_JPEG;
    // The recorder hands out queued answers in order; a request that finds none counts as
    // cancelled.
    boxes->file_answers.push_back(velm::ui::FileChoice{u"/data/chosen.jpg", 0});
    CSingleFrameOpts single(record, owner_wnd);
    Run(single, [&] {
        Click(IDC_OPT_BROWSE);
        EXPECT_EQ(Text(IDC_OPT_FILE_NAME), CString(u"/data/chosen.jpg"));
        Click(IDOK);
    });
    ASSERT_EQ(boxes->files.size(), 1u);
    const velm::ui::FileRequest& file = boxes->files[0];
    EXPECT_TRUE(file.save);
    EXPECT_TRUE(file.flags & OFN_OVERWRITEPROMPT);
    ASSERT_EQ(file.filters.size(), 1u);
    EXPECT_EQ(file.filters[0].name, u"JPEG Files (*.jpg)");
    EXPECT_EQ(file.filters[0].patterns, u"*.jpg");
    // The suggested name drops the folder and already has the extension of the JPEG format,
    // although the record says .bmp.
    EXPECT_EQ(file.file_name, u"image.jpg");
    EXPECT_EQ(std::u16string(single.m_Options.FileName), u"/data/chosen.jpg");

    CAVIOpts avi(record, owner_wnd, 0);
    Run(avi, [&] { Click(IDC_OPT_BROWSE); }); // cancelled
    // The recorder keeps requests across dialogs, so this one is the second in the list.
    ASSERT_EQ(boxes->files.size(), 2u);
    EXPECT_EQ(boxes->files[1].filters[0].patterns, u"*.avi");

    Name(record, u"/tmp/series");
    boxes->folder_answers.push_back(u"/data/run");
    // This second answer is 301 characters, more than the name field can hold.
    boxes->folder_answers.push_back(u"/" + std::u16string(300, u'd'));
    CMultipleFrameOpts series(record, owner_wnd);
    Run(series, [&] {
        Click(IDC_OPT_BROWSE);
        EXPECT_EQ(Text(IDC_OPT_FILE_NAME), CString(u"/data/run"));
        Click(IDC_OPT_BROWSE); // no path fits the field
        EXPECT_EQ(Text(IDC_OPT_FILE_NAME), CString(u"/data/run"));
        Click(IDOK);
    });
    ASSERT_EQ(boxes->folders.size(), 2u);
    EXPECT_EQ(boxes->folders[0].title, u"Browse for folder");
    ASSERT_EQ(boxes->message_boxes.size(), 1u);
    EXPECT_EQ(boxes->message_boxes[0].text, u"Unacceptable folder selected.");
    // The refused folder left the earlier choice in place, and OK stores that one.
    EXPECT_EQ(std::u16string(series.m_Options.FileName), u"/data/run");
}

TEST_F(CaptureOptions, WithoutCompressorsTheOptionsButtonStaysDisabled) {
    CAVIOpts avi(record, owner_wnd, 0); // no movie writer exists
    Run(avi, [&] {
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_OPT_COMPRESSOR, CB_GETCOUNT, 0, 0), 0);
        // With an empty list there is no selection either, so the button has no compressor to open
        // options for.
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_OPT_COMPRESSOR, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_FALSE(Enabled(IDC_OPT_COMPRESSOR_OPTIONS));
    });
}

TEST_F(CaptureOptions, ThePlaceholderWritersCompressorsAreListedAndBound) {
    UINT id = 0;
    ASSERT_EQ(TalMovieMakerInitEx(640, 480, 30, nullptr, &id), S_OK);
    BYTE h264HasDialog = 0;
    // Asks the writer itself whether H.264 has an options dialog, because the expectation further
    // down depends on the answer.
    ASSERT_EQ(TalMovieMakerSetCompressor(id, u"H.264", &h264HasDialog), S_OK);
    auto selected = [&] {
        WCHAR name[MAX_PATH] = {};
        LRESULT index = SendDlgItemMessageW(dlg, IDC_OPT_COMPRESSOR, CB_GETCURSEL, 0, 0);
        SendDlgItemMessageW(dlg, IDC_OPT_COMPRESSOR, CB_GETLBTEXT, index, LPARAM(name));
        return std::u16string(name);
    };
    // Setting the selection by message sends no change notification, so it is sent separately, as
    // a user's choice would do.
    auto choose = [&](int index) {
        SendDlgItemMessageW(dlg, IDC_OPT_COMPRESSOR, CB_SETCURSEL, index, 0);
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_OPT_COMPRESSOR, CBN_SELCHANGE),
                     LPARAM(GetDlgItem(dlg, IDC_OPT_COMPRESSOR)));
    };

    std::u16string(u"Not installed").copy(record.CompressorName, MAX_PATH - 1);
    // A compressor name that is not in the list falls back to the first entry instead of leaving
    // nothing selected.
    CAVIOpts unknown(record, owner_wnd, id);
    Run(unknown, [&] {
        EXPECT_GT(SendDlgItemMessageW(dlg, IDC_OPT_COMPRESSOR, CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(selected(), u"Uncompressed"); // the first entry
        EXPECT_FALSE(Enabled(IDC_OPT_COMPRESSOR_OPTIONS));
    });

    // Without clearing, the shorter name would leave the old tail behind, as H.264nstalled.
    std::memset(record.CompressorName, 0, sizeof(record.CompressorName));
    std::u16string(u"H.264").copy(record.CompressorName, MAX_PATH - 1);
    CAVIOpts avi(record, owner_wnd, id);
    Run(avi, [&] {
        EXPECT_EQ(selected(), u"H.264");
        EXPECT_EQ(Enabled(IDC_OPT_COMPRESSOR_OPTIONS), h264HasDialog != 0);
        // Moving to the first entry must disable the button again, whatever H.264 allowed.
        choose(0);
        EXPECT_FALSE(Enabled(IDC_OPT_COMPRESSOR_OPTIONS));
        Click(IDOK);
    });
    EXPECT_EQ(std::u16string(avi.m_Options.CompressorName), u"Uncompressed");
    // Released only after the last dialog using this id has closed.
    TalMovieMakerRelease(id);
}

} // namespace
} // namespace velmora::testing
