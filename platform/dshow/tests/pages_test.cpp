// The media layer's dialogs on the GUI layer, driven through the modal hook: the
// stream-configuration page and the compressors' settings page in the property frame, and the
// MJPEG compressor's configuration dialog.
#include "../src/resources/resource.h"
#include "gui_fixture.h"
#include "velm/com/object.h"
#include "velm/dshow/testing/devices.h"
#include "velm/dshow/testing/media_types.h"
#include "velm/ui/modal_hook.h"
#include "velm/testsupport/testsupport.h"

#include <olectl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

// An array needs at least one element, so there is a filler entry, and the count of 0 keeps it
// from being looked up.
CFactoryTemplate g_Templates[] = {{u"unused", &GUID_NULL, nullptr, nullptr, nullptr}};
int g_cTemplates = 0;

using namespace velm::dshow::testing;
using namespace velm::testsupport;

namespace {

// Two capabilities, the first current; records what SetFormat was given.
class StreamConfig final : public velm::com::Object<IAMStreamConfig> {
public:
    std::vector<CMediaType> caps = {video_type(VideoKind::RGB24, 320, 240, 400'000),
                                    video_type(VideoKind::YUY2, 640, 480, 400'000)};
    // Holds copies in call order; an empty list means the page set nothing.
    std::vector<CMediaType> set;

    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override {
        set.emplace_back(*pmt);
        return S_OK;
    }
    // CreateMediaType allocates the result, which the caller frees with DeleteMediaType.
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override {
        *ppmt = CreateMediaType(&caps[0]);
        return S_OK;
    }
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override {
        *count = int(caps.size());
        *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
        return S_OK;
    }
    STDMETHODIMP GetStreamCaps(int i, AM_MEDIA_TYPE** ppmt, BYTE*) override {
        *ppmt = CreateMediaType(&caps.at(size_t(i)));
        return S_OK;
    }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IAMStreamConfig ? static_cast<IAMStreamConfig*>(this) : nullptr;
    }
};

// The child of `frame` holding the dialog item `id`: the active page's dialog.
HWND page_with(HWND frame, int id) {
    // GetDlgItem looks at direct children only, so it is asked of each child of the frame in turn.
    // nullptr means that no page shown has the item.
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, id))
            return child;
    return nullptr;
}

// Keeps at most 63 characters; a missing item reads as empty text.
std::u16string item_text(HWND dialog, int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

// Sends the message a button sends its parent when pressed. SendMessage returns after the handler
// has run, so the effects can be checked on the next line.
void click(HWND window, int id) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

class Pages : public velm::ui::testing::GuiTest {
protected:
    // OLE property frames need a single-threaded apartment, so COM is initialized that way before
    // a test opens one.
    void SetUp() override {
        GuiTest::SetUp();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        owner_ = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {20, 20, 620, 520});
    }
    // The hook captures a test's locals by reference, so it is cleared before another dialog could
    // call it.
    void TearDown() override {
        velm::ui::set_modal_hook({});
        GuiTest::TearDown();
        CoUninitialize();
    }

    // The property frame over `object` with its page `clsid`; `drive` gets the frame window.
    void show_frame(IUnknown* object, CLSID clsid, std::function<void(HWND)> drive) {
        bool driven = false;
        velm::ui::set_modal_hook([&](HWND frame) {
            driven = true;
            drive(frame);
        });
        ASSERT_EQ(OleCreatePropertyFrame(owner_, 30, 30, u"Properties", 1, &object, 1, &clsid, 0, 0,
                                         nullptr),
                  S_OK);
        EXPECT_TRUE(driven);
    }

    TempHome home_;
    HWND owner_ = nullptr;
};

TEST_F(Pages, StreamConfigPageListsCapabilitiesAndSetsTheChosenOneOnOk) {
    struct Case {
        int choose; // -1: leave the list alone
        int button;
        size_t formats_set;
    };
    // OK with the list untouched must not call SetFormat, OK after choosing entry 1 calls it once,
    // and Cancel drops the choice.
    for (const Case c : {Case{-1, IDOK, 0}, Case{1, IDOK, 1}, Case{1, IDCANCEL, 0}}) {
        SCOPED_TRACE(testing::Message() << "choose " << c.choose << " button " << c.button);
        // A new object for each case, so set starts out empty.
        velm::com::ComPtr<StreamConfig> config(new StreamConfig);
        show_frame(config.get(), CLSID_StreamConfigPropertyPage, [&](HWND frame) {
            HWND page = page_with(frame, IDC_FORMAT_LIST);
            ASSERT_TRUE(page);
            EXPECT_TRUE(IsWindowVisible(page));
            HWND list = GetDlgItem(page, IDC_FORMAT_LIST);
            EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
            // GetFormat returns caps[0], so the page has to find that entry in its list and select
            // it.
            EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0) << "the current format";
            WCHAR text[64] = {};
            SendMessageW(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
            EXPECT_EQ(std::u16string(text), u"YUY2 640 x 480");
            if (c.choose >= 0) {
                SendMessageW(list, CB_SETCURSEL, WPARAM(c.choose), 0);
                // CB_SETCURSEL does not notify the parent, so the change message is sent by hand;
                // without it the page would not learn of the choice.
                SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_FORMAT_LIST, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(list));
            }
            click(frame, c.button);
        });
        // The size is asserted first, so set[0] below exists whenever it is read.
        ASSERT_EQ(config->set.size(), c.formats_set);
        if (c.formats_set) {
            EXPECT_TRUE(config->set[0] == config->caps[1]);
        }
    }
}

TEST_F(Pages, SettingsPageShowsAndAppliesKeyFrameRateAndQuality) {
    ComPtr<IBaseFilter> mpeg4 = bind_entry(CLSID_VideoCompressorCategory, u"MPEG-4 Part 2");
    ASSERT_TRUE(mpeg4);
    ComPtr<ISpecifyPropertyPages> specify;
    ASSERT_EQ(mpeg4.query(IID_ISpecifyPropertyPages, &specify), S_OK);
    CAUUID pages{};
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    // The array belongs to the caller, so the page's id is copied out before the array is freed.
    const CLSID page_clsid = pages.pElems[0];
    CoTaskMemFree(pages.pElems);
    ComPtr<IAMVideoCompression> compression;
    mpeg4.query(IID_IAMVideoCompression, &compression);

    // A quality that is no number fails OK's apply: the frame stays, the filter keeps its values.
    show_frame(mpeg4.get(), page_clsid, [&](HWND frame) {
        HWND page = page_with(frame, IDC_QUALITY);
        ASSERT_TRUE(page);
        RECT inside{}, area{};
        GetWindowRect(page, &inside);
        GetClientRect(frame, &area);
        // One rectangle is in screen and the other in client coordinates, so widths are compared
        // and not edges.
        EXPECT_LE(inside.right - inside.left, area.right) << "the frame makes room for the page";
        EXPECT_GT(inside.bottom - inside.top, 0);
        EXPECT_EQ(item_text(page, IDC_KEY_FRAME_RATE), u"12");
        EXPECT_EQ(item_text(page, IDC_QUALITY), u"0.85");
        // A valid rate goes in next to the bad quality. The rate is still 12 afterwards, so a
        // failed apply must not store half of the page.
        SetDlgItemTextW(page, IDC_KEY_FRAME_RATE, u"30");
        SetDlgItemTextW(page, IDC_QUALITY, u"high");
        click(frame, IDOK);
        // A frame that is still visible shows that OK was refused; Cancel is then needed to end
        // the modal call.
        EXPECT_TRUE(IsWindowVisible(frame));
        click(frame, IDCANCEL);
    });
    long key_frame_rate = 0;
    double quality = 0;
    compression->get_KeyFrameRate(&key_frame_rate);
    EXPECT_EQ(key_frame_rate, 12);

    show_frame(mpeg4.get(), page_clsid, [&](HWND frame) {
        HWND page = page_with(frame, IDC_QUALITY);
        ASSERT_TRUE(page);
        SetDlgItemTextW(page, IDC_KEY_FRAME_RATE, u"30");
        SetDlgItemTextW(page, IDC_QUALITY, u"0.5");
        click(frame, IDOK);
    });
    compression->get_KeyFrameRate(&key_frame_rate);
    compression->get_Quality(&quality);
    EXPECT_EQ(key_frame_rate, 30);
    // 0.5 has an exact binary form, so plain equality will do.
    EXPECT_EQ(quality, 0.5);
}

TEST_F(Pages, MjpegConfigDialogSetsTheQualityOnOkOnly) {
    ComPtr<IBaseFilter> mjpeg = bind_entry(CLSID_VideoCompressorCategory, u"MJPEG");
    ASSERT_TRUE(mjpeg);
    ComPtr<IAMVfwCompressDialogs> dialogs;
    ASSERT_EQ(mjpeg.query(IID_IAMVfwCompressDialogs, &dialogs), S_OK);
    ComPtr<IAMVideoCompression> compression;
    mjpeg.query(IID_IAMVideoCompression, &compression);
    struct Case {
        const char16_t* typed;
        double quality_after;
    };
    // "150" is out of range: OK leaves the dialog open, and Cancel follows.
    for (const Case c : {Case{u"40", 0.40}, Case{u"150", 0.40}, Case{u"70", 0.70}}) {
        // Three characters fit every case: "150" has three, and "40" and "70" have two and their
        // terminating null.
        SCOPED_TRACE(testing::Message() << "typed " << std::string(c.typed, c.typed + 3));
        double before = 0;
        compression->get_Quality(&before);
        bool owner_disabled = false;
        velm::ui::set_modal_hook([&](HWND dialog) {
            // Read inside the hook because the owner is disabled only while the dialog is open.
            owner_disabled = !IsWindowEnabled(owner_);
            char shown[8];
            // The dialog shows whole percent. Rounding keeps a product just below a whole number,
            // such as 28.999..., from coming out one too low.
            std::snprintf(shown, sizeof shown, "%ld", std::lround(before * 100));
            EXPECT_EQ(item_text(dialog, IDC_QUALITY), std::u16string(shown, shown + strlen(shown)));
            SetDlgItemTextW(dialog, IDC_QUALITY, c.typed);
            click(dialog, IDOK);
            // After "40" the dialog has closed and nothing more is sent; after "150" it is still
            // open and would block ShowDialog without the Cancel.
            if (IsWindowVisible(dialog))
                click(dialog, IDCANCEL);
        });
        // Expected to be S_OK after Cancel as well, so the result does not tell whether the
        // quality changed; get_Quality does.
        EXPECT_EQ(dialogs->ShowDialog(VfwCompressDialog_Config, owner_), S_OK);
        EXPECT_TRUE(owner_disabled);
        double quality = 0;
        compression->get_Quality(&quality);
        EXPECT_DOUBLE_EQ(quality, c.quality_after);
    }
}

} // namespace
