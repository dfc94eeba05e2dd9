// The property pages in the property frame over filters of the registered module, offscreen:
// what Apply loads on the card, the RGB page's linked channels and clamped offsets, the audio
// page's selection.
#include "capture_fixture.h"

#include "../src/pages/resource.h"
#include "velm/kernel/test_api.h"
#include "velm/ui/dialog_service.h"
#include "velm/ui/gui_thread.h"
#include "velm/ui/modal_hook.h"

#include <commctrl.h>
#include <olectl.h>
#include <velm_dialogs.h>

#include <functional>

namespace {

// Finds a page by a control it contains, since the frame's direct children have no ids known to
// the tests. Gives null when no child has the control, so callers assert on the result.
HWND page_with(HWND frame, int id) {
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, id))
            return child;
    return nullptr;
}

std::u16string item_text(HWND dialog, int id) {
    // Room for 63 characters and the terminator; longer text would be cut.
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

// Sends the notification a control would send its parent, with the id in the low word, the code in
// the high word and the control's handle as LPARAM. SendMessageW returns after the window has
// handled it, so results can be checked on the next line.
void command(HWND window, int id, int code) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, code),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// The change notification is sent explicitly, so the page handles the new text as if it had been
// typed.
void type_text(HWND page, int id, const char16_t* text) {
    SetDlgItemTextW(page, id, text);
    command(page, id, EN_CHANGE);
}

// Adds to the capture fixture what property pages need: a GUI thread, a dialog service that
// records message boxes instead of showing them, and a driver log from which converter writes can
// be counted.
class PagesTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        gui_ = std::make_unique<velm::ui::GuiThread>();
        dialogs_ = std::make_shared<velm::ui::RecordingDialogService>();
        velm::ui::set_dialog_service(dialogs_);
        // Done here because the tests boot their machine after SetUp and the driver takes up the
        // setting at boot.
        enable_driver_csc_log();
    }
    void TearDown() override {
        // The hook and the dialog service are withdrawn before the base class unloads the module.
        // The GUI thread ends last, after the filters and their pages can no longer need it.
        velm::ui::set_modal_hook({});
        velm::ui::set_dialog_service({});
        CaptureTest::TearDown();
        gui_.reset();
    }

    // The driver writes its converter lines to the debugger from the next boot on.
    static void enable_driver_csc_log() {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                  u"SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD values[] = {1, 0x40, 1}; // enabled, the converter's lines, the debugger
        const char16_t* names[] = {u"LogEnabled", u"LogLevel", u"LogOutput"};
        for (int i = 0; i < 3; ++i)
            RegSetValueExW(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]),
                           sizeof(DWORD));
        RegCloseKey(key);
    }

    // Each write to the card's converter leaves one such line, so the difference between two calls
    // is the number of writes in between. It depends on the log enabled in SetUp.
    size_t converter_writes() {
        size_t n = 0;
        for (const auto& line : traces())
            n += line.find(u"Offsets written: Y=") != std::u16string::npos;
        return n;
    }

    // A video filter whose pin gives `caps` (1: RGB24), with the property frame over `object`.
    void show_frame(IUnknown* object, CLSID page, std::function<void(HWND)> drive) {
        // OleCreatePropertyFrame is modal and returns only when the frame closes, so the test's
        // steps run from the hook. The drive function has to close the frame itself with OK or
        // Cancel, and driven shows that the hook was really called.
        bool driven = false;
        velm::ui::set_modal_hook([&](HWND frame) {
            driven = true;
            drive(frame);
        });
        ASSERT_EQ(OleCreatePropertyFrame(nullptr, 30, 30, u"Properties", 1, &object, 1, &page, 0, 0,
                                         nullptr),
                  S_OK);
        EXPECT_TRUE(driven);
    }

    ComPtr<IBaseFilter> video_filter(int caps) {
        ComPtr<IBaseFilter> filter = create(CLSID_VelmCapture);
        // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
        // here and the empty pointer returned by hand.
        EXPECT_TRUE(filter);
        if (!filter)
            return filter;
        auto config = query<IAMStreamConfig>(output_pin(filter.get()).get(), IID_IAMStreamConfig);
        AM_MEDIA_TYPE* mt = nullptr;
        BYTE scc[128] = {};
        EXPECT_EQ(config->GetStreamCaps(caps, &mt, scc), S_OK);
        EXPECT_EQ(config->SetFormat(mt), S_OK);
        DeleteMediaType(mt);
        return filter;
    }

    std::unique_ptr<velm::ui::GuiThread> gui_;
    std::shared_ptr<velm::ui::RecordingDialogService> dialogs_;
};

TEST_F(PagesTest, ConverterPageAppliesWithOneWriteAndClampsLimits) {
    boot();
    ComPtr<IBaseFilter> filter = video_filter(1);
    // Counted after the filter has been made and its format set, so that writes made by those
    // steps are left out.
    const size_t writes = converter_writes();
    show_frame(filter.get(), CLSID_VelmStreamPropCSC, [&](HWND frame) {
        HWND page = page_with(frame, IDC_CSC_YOFF);
        ASSERT_TRUE(page);
        EXPECT_TRUE(IsWindowEnabled(page));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, IDC_NOTICE)));
        EXPECT_EQ(item_text(page, IDC_CSC_YOFF), u"64");
        EXPECT_EQ(item_text(page, IDC_CSC_RMAX), u"255");
        type_text(page, IDC_CSC_YOFF, u"70");
        type_text(page, IDC_CSC_R1, u"1.500");
        // 300 is above the limit of 255, the value the card is expected to hold after OK.
        type_text(page, IDC_CSC_RMIN, u"300");
        command(frame, IDOK, BN_CLICKED);
    });
    // Three fields were edited, but OK loads the converter as a whole, so the count rises by one.
    EXPECT_EQ(converter_writes(), writes + 1);
    const ORVSDI_CSC card = card_converter();
    EXPECT_EQ(card.YOff, 70);
    EXPECT_FLOAT_EQ(card.R1, 1.5f);
    EXPECT_EQ(card.RMin, 255);
}

TEST_F(PagesTest, VideoPagesAreDisabledWithTheNoticeForYuvOutput) {
    boot();
    // Position 0 is YUY2, so both pages must refuse input; the frame is then left with Cancel.
    ComPtr<IBaseFilter> filter = video_filter(0);
    for (CLSID page_class : {CLSID_VelmStreamPropCSC, CLSID_VelmStreamPropRGB}) {
        show_frame(filter.get(), page_class, [&](HWND frame) {
            HWND page = page_with(frame, IDC_NOTICE);
            ASSERT_TRUE(page);
            EXPECT_FALSE(IsWindowEnabled(page));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, IDC_NOTICE)));
            command(frame, IDCANCEL, BN_CLICKED);
        });
    }
}

TEST_F(PagesTest, RgbPageLinksTheChannelsAndClampsOffsets) {
    boot();
    ComPtr<IBaseFilter> filter = video_filter(3);
    const size_t writes = converter_writes();
    show_frame(filter.get(), CLSID_VelmStreamPropRGB, [&](HWND frame) {
        HWND page = page_with(frame, IDC_RED_TRACK);
        ASSERT_TRUE(page);
        EXPECT_EQ(item_text(page, IDC_RED_GAIN), u"1.000");
        auto position = [&](int id) {
            return int(SendDlgItemMessageW(page, id, TBM_GETPOS, 0, 0));
        };
        // Green at 5 before the link: the link then moves every channel by the same step.
        SendDlgItemMessageW(page, IDC_GREEN_TRACK, TBM_SETPOS, TRUE, 5);
        // TBM_SETPOS moves the slider without telling the parent, so the scroll message that a
        // user's drag would cause is sent separately.
        SendMessageW(page, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_GREEN_TRACK)));
        CheckDlgButton(page, IDC_RGB_LINK, BST_CHECKED);
        SendDlgItemMessageW(page, IDC_RED_TRACK, TBM_SETPOS, TRUE, 10);
        SendMessageW(page, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_RED_TRACK)));
        // Red moved from 0 to 10, a step of 10, which the link adds to the others: green goes from
        // 5 to 15 and blue from 0 to 10.
        EXPECT_EQ(position(IDC_RED_TRACK), 10);
        EXPECT_EQ(position(IDC_GREEN_TRACK), 15);
        EXPECT_EQ(position(IDC_BLUE_TRACK), 10);
        EXPECT_EQ(item_text(page, IDC_GREEN_OFFSET), u"15");
        // Zero of green: every channel by minus green's offset.
        command(page, IDC_GREEN_ZERO, BN_CLICKED);
        // Green's 15 is taken from each linked channel: red 10 - 15 = -5, green 0, blue 10 - 15 =
        // -5.
        EXPECT_EQ(position(IDC_RED_TRACK), -5);
        EXPECT_EQ(position(IDC_GREEN_TRACK), 0);
        EXPECT_EQ(position(IDC_BLUE_TRACK), -5);
        // An offset beyond a signed byte's range is clamped, not wrapped.
        CheckDlgButton(page, IDC_RGB_LINK, BST_UNCHECKED);
        type_text(page, IDC_BLUE_OFFSET, u"200");
        // The slider is checked after the field loses focus. With the link off, the move of blue
        // to 127 leaves red at -5 and green at 0, as the card shows at the end.
        command(page, IDC_BLUE_OFFSET, EN_KILLFOCUS);
        EXPECT_EQ(position(IDC_BLUE_TRACK), 127);
        command(frame, IDOK, BN_CLICKED);
    });
    EXPECT_EQ(converter_writes(), writes + 1);
    const ORVSDI_CSC card = card_converter();
    EXPECT_EQ(card.RedOffset, -5);
    EXPECT_EQ(card.GreenOffset, 0);
    EXPECT_EQ(card.BlueOffset, 127);
}

TEST_F(PagesTest, AudioPageAppliesOnlyAChangedSelectionAndKeepsARefusedOne) {
    boot();
    ComPtr<IBaseFilter> filter = create(CLSID_VelmAudioCapture);
    ASSERT_TRUE(filter);
    ComPtr<IPin> pin = output_pin(filter.get());
    // Unchanged: nothing is put.
    show_frame(pin.get(), CLSID_VelmAudioPropertyPage, [&](HWND frame) {
        HWND page = page_with(frame, IDC_AUDIO_BITS);
        ASSERT_TRUE(page);
        EXPECT_EQ(SendDlgItemMessageW(page, IDC_AUDIO_BITS, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(SendDlgItemMessageW(page, IDC_AUDIO_BITS, CB_GETCURSEL, 0, 0), 0);
        // The notification arrives although entry 0 is still selected, so the page has to compare
        // the selection and not merely note that a message came.
        command(page, IDC_AUDIO_BITS, CBN_SELCHANGE);
        command(frame, IDOK, BN_CLICKED);
    });
    EXPECT_EQ(count_traces(u"CVelmAudioStream->put_BitDepth->start"), 0u);
    // Without the board the type is refused: Apply fails, says so, and fails again.
    velm::kernel::test::surprise_remove(0);
    show_frame(pin.get(), CLSID_VelmAudioPropertyPage, [&](HWND frame) {
        HWND page = page_with(frame, IDC_AUDIO_BITS);
        ASSERT_TRUE(page);
        SendDlgItemMessageW(page, IDC_AUDIO_BITS, CB_SETCURSEL, 1, 0);
        command(page, IDC_AUDIO_BITS, CBN_SELCHANGE);
        // The refused type keeps the frame open with the new selection still pending, so the
        // second OK tries again. That makes two puts and two message boxes; Cancel then closes the
        // frame.
        command(frame, IDOK, BN_CLICKED);
        EXPECT_TRUE(IsWindowVisible(frame));
        command(frame, IDOK, BN_CLICKED);
        command(frame, IDCANCEL, BN_CLICKED);
    });
    EXPECT_EQ(count_traces(u"CVelmAudioStream->put_BitDepth->start"), 2u);
    // Asserted first, because the next line indexes the list.
    ASSERT_EQ(dialogs_->message_boxes.size(), 2u);
    EXPECT_EQ(dialogs_->message_boxes[0].caption, u"Error");
    // A refused selection must not reach the registry, so the stored audio index is still 0.
    EXPECT_EQ(format_value(u"AudioFormat"), 0u);
}

} // namespace
