// The compressor dialogs, offscreen through the modal hook: dialog 101's lines, details and kept
// format; the format AudioCompressorConfig then sets; the video compressor's property frame and
// VfW dialog through the exports.
#include "compressor_dialogs/compressor_dialogs.h"
#include "compressor_dialogs/resource.h"
#include "exports/exports.h"
#include "fake_compressors.h"
#include "gui_fixture.h"

#include "velm/dshow/devices.h"
#include "velm/testsupport/testsupport.h"
#include "velm/ui/modal_hook.h"

#include <string>

namespace {

using namespace moviemaker_test;
using velm::ui::set_modal_hook;

// Returns the empty string for an empty control, since the buffer starts zeroed; a text of more
// than 127 characters would come back cut.
std::u16string ItemText(HWND dialog, int id) {
    WCHAR text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

// What a list line shows, with the item data stored beside it. That data is the index of the
// capability the line stands for, which differs from the line's position once a capability has
// been left out.
struct Line {
    std::u16string text;
    LPARAM capability;
    bool operator==(const Line&) const = default;
};

// LB_GETTEXT takes no buffer size, so the lines under test have to stay below 128 characters. The
// list box exists only while the dialog runs, so this is called from inside the modal hook.
std::vector<Line> Lines(HWND dialog) {
    std::vector<Line> lines;
    LRESULT count = SendDlgItemMessageW(dialog, IDC_FORMAT_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[128] = {};
        SendDlgItemMessageW(dialog, IDC_FORMAT_LIST, LB_GETTEXT, WPARAM(i), LPARAM(text));
        lines.push_back(
            {text, SendDlgItemMessageW(dialog, IDC_FORMAT_LIST, LB_GETITEMDATA, WPARAM(i), 0)});
    }
    return lines;
}

// Selects the line as a click would: the list box then notifies its dialog.
void Select(HWND dialog, int line) {
    HWND list = GetDlgItem(dialog, IDC_FORMAT_LIST);
    // A selection set by message raises no LBN_SELCHANGE, so the notification is sent by hand on
    // the next line; without it the dialog would not learn of the new selection.
    SendMessageW(list, LB_SETCURSEL, WPARAM(line), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FORMAT_LIST, LBN_SELCHANGE), LPARAM(list));
}

// What a button's click sends its dialog.
void Click(HWND dialog, int id) {
    // The notification goes straight to the dialog and the button takes no part in it;
    // ButtonClickEndsAnOwnedDialog covers the way through the button itself.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

// Runs the audio-format dialog on a fake compressor. A test fills audio->pin with capabilities,
// calls run with a function that drives the dialog, then looks at the result and at
// g_pAudioCompressFormat.
class CompressorDialogs : public velm::ui::testing::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {40, 40, 640, 540});
        HRESULT hr = S_OK;
        audio = new FakeAudioCompressor(&hr);
        audioRef = velm::com::ComPtr<IBaseFilter>::share(audio);
        // The chosen format is a global that outlives a test, so it is cleared here and again in
        // TearDown; otherwise one test's choice would be the next one's starting state.
        g_pAudioCompressFormat.reset();
    }
    void TearDown() override {
        // The hooks capture locals of the test body by reference, so none may stay installed once
        // the test is over.
        set_modal_hook({});
        g_pAudioCompressFormat.reset();
        GuiTest::TearDown();
    }
    // The dialog is modal: drive has to end it, by OK (result 1) or Cancel (result 0), or the call
    // does not return. The hook stays installed afterwards, until the next one replaces it or
    // TearDown clears it.
    INT_PTR run(std::function<void(HWND)> drive) {
        set_modal_hook(std::move(drive));
        return ShowAudioFormatDialog(moviemaker::ModuleInstance(), owner, audio);
    }

    HWND owner{};
    FakeAudioCompressor* audio{};
    velm::com::ComPtr<IBaseFilter> audioRef;
};

TEST_F(CompressorDialogs, LinesKeepTheirCapabilityAndOkKeepsTheSelectedFormat) {
    // Capabilities 1 and 2 give no line, so the three lines carry 0, 3 and 4. The gap is what
    // tells a lookup by item data from one by line position.
    audio->pin.caps = {
        {Wave(WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16)},
        {Wave(WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16), false},       // unreadable
        {Wave(WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16), true, false}, // not a wave format
        {Wave(WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16)},
        {Wave(0x0055, 6, 48000, 576000, 12, 16)},
    };
    std::vector<Line> lines;
    std::u16string caption;
    std::vector<std::u16string> first, second;
    INT_PTR result = run([&](HWND dialog) {
        WCHAR text[64] = {};
        GetWindowTextW(dialog, text, 64);
        caption = text;
        lines = Lines(dialog);
        Select(dialog, 0);
        for (int id : {IDC_FORMAT_ID, IDC_BLOCK_BYTES, IDC_DATA_RATE, IDC_GRANULARITY})
            first.push_back(ItemText(dialog, id));
        Select(dialog, 1);
        for (int id : {IDC_FORMAT_ID, IDC_BLOCK_BYTES, IDC_DATA_RATE, IDC_GRANULARITY})
            second.push_back(ItemText(dialog, id));
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_FORMAT_LIST, LB_GETCURSEL, 0, 0), 1);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(caption, u"Select Audio Compress Format");
    // The kB/s figure is the byte rate divided by 1024 and rounded up, and kbps is eight times
    // that rounded figure: 176400 / 1024 = 172.3, shown as 173, and 173 x 8 = 1384. The newline is
    // part of the item's text.
    EXPECT_EQ(lines, (std::vector<Line>{
                         {u"1384 kbps  44100 Hz Stereo    173 kB/s\n", 0},
                         {u"128 kbps  8000 Hz Mono    16 kB/s\n", 3},
                         {u"4504 kbps  48000 Hz 6 channels    563 kB/s\n", 4},
                     }));
    // The details agree with each other: 176400 bytes/sec in blocks of 4 bytes are 44100.0
    // blocks/sec, and 16000 in blocks of 2 are 8000.0.
    EXPECT_EQ(first, (std::vector<std::u16string>{u"0x0001", u"4 bytes", u"176400 bytes/sec",
                                                  u"44100.0 blocks/sec"}));
    EXPECT_EQ(second, (std::vector<std::u16string>{u"0x0001", u"2 bytes", u"16000 bytes/sec",
                                                   u"8000.0 blocks/sec"}));
    // The second line is capability 3: its 18 bytes are kept.
    ASSERT_TRUE(g_pAudioCompressFormat);
    // Taking the line's position as the index would give capability 1, the unreadable one.
    // WAVEFORMATEX is packed to 18 bytes without padding, so comparing the raw memory is exact.
    WAVEFORMATEX expected = audio->pin.caps[3].wf;
    EXPECT_EQ(std::memcmp(g_pAudioCompressFormat.get(), &expected, sizeof expected), 0);

    // Cancel keeps it; OK without a selection clears it.
    EXPECT_EQ(run([](HWND dialog) {
                  Select(dialog, 0);
                  Click(dialog, IDCANCEL);
              }),
              0);
    ASSERT_TRUE(g_pAudioCompressFormat);
    // 8000 Hz is the first dialog's choice; 44100 would mean that the selection made before Cancel
    // had been stored.
    EXPECT_EQ(g_pAudioCompressFormat->nSamplesPerSec, 8000u);
    // A new dialog opens without a selection even though a format is kept, so OK at once means
    // that none is chosen.
    EXPECT_EQ(run([](HWND dialog) { Click(dialog, IDOK); }), 1);
    EXPECT_FALSE(g_pAudioCompressFormat);
}

TEST_F(CompressorDialogs, WithoutAudioCapabilitiesOneLineSaysSoAndTheButtonsWork) {
    audio->pin.caps = {{Wave(WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16)}};
    // The size the pin reports tells what kind of capabilities it has. With the video size the
    // wave format above does not count, and the dialog has nothing to list.
    audio->pin.caps_size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    // A format is kept beforehand so that the last check can see it go. Cancel runs first and OK
    // second, because OK on the notice line is what clears it.
    g_pAudioCompressFormat = std::make_unique<WAVEFORMATEX>(audio->pin.caps[0].wf);
    for (int button : {IDCANCEL, IDOK}) {
        std::vector<Line> lines;
        std::u16string details;
        INT_PTR result = run([&](HWND dialog) {
            SendMessageW(dialog, WM_TIMER, 0, 0); // any message: the line is added once
            Select(dialog, 0);
            details = ItemText(dialog, IDC_FORMAT_ID);
            lines = Lines(dialog);
            Click(dialog, button);
        });
        EXPECT_EQ(result, button == IDOK ? 1 : 0);
        // The notice carries -1, which is no capability index, so selecting it fills in no details
        // and OK finds no format behind it.
        EXPECT_EQ(lines, (std::vector<Line>{{u"No Capabilitity Formats", -1}}));
        EXPECT_EQ(details, u"");
    }
    EXPECT_FALSE(g_pAudioCompressFormat);
}

// A button's own click, as a user's, ends a dialog whose owner the modal loop disabled.
TEST_F(CompressorDialogs, ButtonClickEndsAnOwnedDialog) {
    audio->pin.caps = {{Wave(WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16)}};
    INT_PTR result = run([&](HWND dialog) {
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        // Ends a dialog the click left running, so that the test fails instead of hanging.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // 1 is OK's result; had the posted Cancel been what ended the dialog, it would be 0.
    EXPECT_EQ(result, 1);
}

TEST(AudioCompressorConfig, SetsTheMatchingFormatOrCopiesTheChosenOneOverTheFirst) {
    const WAVEFORMATEX cd = Wave(WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16);
    const WAVEFORMATEX dat = Wave(WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16);
    const WAVEFORMATEX phone = Wave(WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16);
    const WAVEFORMATEX mp3 = Wave(0x0055, 1, 8000, 1000, 1, 0);
    // The middle entry has no wave format, so the search must step over it to reach the 48000 Hz
    // one.
    const std::vector<Capability> offered = {{cd}, {cd, true, false}, {dat}};
    // Without a format block at capability 0 the chosen format has nowhere to go.
    const std::vector<Capability> noBlockFirst = {{cd, true, false}, {dat}};
    // set lists the formats the pin should have been given. A chosen format that matches no
    // capability is still set when its tag equals that of capability 0: phone is PCM like cd and
    // goes through, mp3 has tag 0x0055 and does not.
    struct Case {
        const char* name;
        const WAVEFORMATEX* chosen;
        int caps_size;
        std::vector<Capability> caps;
        std::vector<WAVEFORMATEX> set;
    } cases[] = {
        {"none chosen", nullptr, sizeof(AUDIO_STREAM_CONFIG_CAPS), offered, {}},
        {"a match", &dat, sizeof(AUDIO_STREAM_CONFIG_CAPS), offered, {dat}},
        {"no match, same tag", &phone, sizeof(AUDIO_STREAM_CONFIG_CAPS), offered, {phone}},
        {"no match, other tag", &mp3, sizeof(AUDIO_STREAM_CONFIG_CAPS), offered, {}},
        {"no match, no block", &phone, sizeof(AUDIO_STREAM_CONFIG_CAPS), noBlockFirst, {}},
        {"not audio capabilities", &dat, sizeof(VIDEO_STREAM_CONFIG_CAPS), offered, {}},
    };
    for (const Case& c : cases) {
        HRESULT hr = S_OK;
        auto* audio = new FakeAudioCompressor(&hr);
        auto ref = velm::com::ComPtr<IBaseFilter>::share(audio);
        audio->pin.caps = c.caps;
        audio->pin.caps_size = c.caps_size;
        // With nothing chosen the global stays null, since each round resets it after the call.
        if (c.chosen)
            g_pAudioCompressFormat = std::make_unique<WAVEFORMATEX>(*c.chosen);
        // A writer without a graph is enough here: the compressor is passed in and the format
        // comes from the global.
        CAviWriter writer;
        writer.AudioCompressorConfig(audio);
        g_pAudioCompressFormat.reset();
        // The count is asserted first because the loop below indexes formats_set by the expected
        // entries.
        ASSERT_EQ(audio->pin.formats_set.size(), c.set.size()) << c.name;
        for (size_t i = 0; i < c.set.size(); ++i)
            EXPECT_EQ(std::memcmp(&audio->pin.formats_set[i], &c.set[i], sizeof(WAVEFORMATEX)), 0)
                << c.name;
    }
}

// The exports: which window each bound compressor gets.
class CompressorWindows : public CompressorDialogs {
protected:
    void SetUp() override {
        CompressorDialogs::SetUp();
        HRESULT hr = S_OK;
        vfw = new FakeVfwCompressor(&hr);
        vfwRef = velm::com::ComPtr<IBaseFilter>::share(vfw);
        // The layer's own compressor with a property page.
        velm::com::ComPtr<ICreateDevEnum> devices;
        // This search runs before the test's own entries are set, so that it meets the layer's
        // compressors. The first one that binds and offers ISpecifyPropertyPages is kept.
        CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                         devices.put_void());
        velm::com::ComPtr<IEnumMoniker> monikers;
        devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, monikers.put(), 0);
        for (velm::com::ComPtr<IMoniker> m; monikers->Next(1, m.put(), nullptr) == S_OK;) {
            velm::com::ComPtr<IBaseFilter> filter;
            velm::com::ComPtr<ISpecifyPropertyPages> pages;
            if (SUCCEEDED(m->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.put_void())) &&
                SUCCEEDED(filter.query(IID_ISpecifyPropertyPages, &pages))) {
                paged = filter;
                break;
            }
        }
        // A failure here skips the test body, but TearDown still runs, then with id at 0.
        ASSERT_TRUE(paged);
        // Each bind hands out the same filter instance, so what the exports do to it shows in
        // vfw->shown and audio->pin. The function holds its own reference to the filter.
        auto share = [](velm::com::ComPtr<IBaseFilter> f) {
            return [f](REFIID riid, void** ppv) { return f->QueryInterface(riid, ppv); };
        };
        // The entries are in place before TalMovieMakerInitEx, so they are there whenever the
        // compressor lists get built.
        velm::dshow::test::set_category_entries(
            CLSID_VideoCompressorCategory,
            {{u"Dialog Codec", share(vfwRef)}, {u"Paged Codec", share(paged)}});
        velm::dshow::test::set_category_entries(CLSID_AudioCompressorCategory,
                                                {{u"Caps Codec", share(audioRef)}});
        UINT code = 0;
        ASSERT_EQ(TalMovieMakerInitEx(64, 48, 25, &code, &id), S_OK);
        ASSERT_EQ(TalMovieMakerSetAudioStream(id, 16), S_OK);
    }
    void TearDown() override {
        // The recording goes first, while the entries its compressors came from still exist; the
        // base class then removes the hook.
        TalMovieMakerRelease(id);
        velm::dshow::test::clear_category_entries();
        CompressorDialogs::TearDown();
    }

    velm::testsupport::TempHome home{"movie"};
    FakeVfwCompressor* vfw{};
    velm::com::ComPtr<IBaseFilter> vfwRef, paged;
    UINT id = 0;
};

TEST_F(CompressorWindows, FrameForPagesVfwDialogOtherwiseAndDialog101ForTheAudioCompressor) {
    BYTE hasDialog = 0;
    // Nothing bound: nothing shown.
    EXPECT_EQ(TalMovieMakerShowCompressorDlg(id, owner), S_OK);
    // No hook is installed yet, so a dialog opened here would have nothing to close it.
    EXPECT_EQ(TalMovieMakerShowAudioCompressorDlg(id, owner), S_OK);

    ASSERT_EQ(TalMovieMakerSetCompressor(id, u"Dialog Codec", &hasDialog), S_OK);
    EXPECT_EQ(hasDialog, 1);
    EXPECT_EQ(TalMovieMakerShowCompressorDlg(id, owner), S_OK);
    // The fake only records the request, so this window needs no hook.
    ASSERT_EQ(vfw->shown.size(), 1u);
    EXPECT_EQ(vfw->shown[0].dialog, VfwCompressDialog_Config);
    EXPECT_EQ(vfw->shown[0].parent, owner);

    ASSERT_EQ(TalMovieMakerSetCompressor(id, u"Paged Codec", &hasDialog), S_OK);
    EXPECT_EQ(hasDialog, 1);
    std::u16string caption;
    POINT at{};
    HWND frameOwner = nullptr;
    // Caption, position and owner are read inside the hook because the frame is gone once the
    // export returns. Cancel then ends it.
    set_modal_hook([&](HWND frame) {
        WCHAR text[64] = {};
        GetWindowTextW(frame, text, 64);
        caption = text;
        RECT r{};
        GetWindowRect(frame, &r);
        at = {r.left, r.top};
        // The expected 30, 30 is relative to the owner's client area; in screen coordinates it
        // would shift with the owner's place, border and caption.
        ScreenToClient(owner, &at);
        frameOwner = GetWindow(frame, GW_OWNER);
        Click(frame, IDCANCEL);
    });
    EXPECT_EQ(TalMovieMakerShowCompressorDlg(id, owner), S_OK);
    EXPECT_EQ(caption, u"Video compressor properties");
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, 30);
    EXPECT_EQ(frameOwner, owner);
    // Still the one call from before: a compressor with property pages gets the frame and the
    // earlier VfW compressor is not asked again.
    EXPECT_EQ(vfw->shown.size(), 1u);

    // Dialog 101 once an audio compressor was chosen; a name not listed clears the choice.
    audio->pin.caps = {{Wave(WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16)}};
    ASSERT_EQ(TalMovieMakerSetAudioCompressor(id, u"Caps Codec"), S_OK);
    std::vector<Line> lines;
    set_modal_hook([&](HWND dialog) {
        lines = Lines(dialog);
        Select(dialog, 0);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(TalMovieMakerShowAudioCompressorDlg(id, owner), S_OK);
    EXPECT_EQ(lines.size(), 1u);
    ASSERT_TRUE(g_pAudioCompressFormat);
    EXPECT_EQ(g_pAudioCompressFormat->nSamplesPerSec, 44100u);
    lines.clear();
    // Only the case of one letter differs, so names are matched case-sensitively. The call still
    // succeeds, but leaves no compressor chosen.
    ASSERT_EQ(TalMovieMakerSetAudioCompressor(id, u"Caps codec"), S_OK);
    // The last hook is still installed and would fill lines again if the dialog appeared, which is
    // why they were cleared first.
    EXPECT_EQ(TalMovieMakerShowAudioCompressorDlg(id, owner), S_OK);
    EXPECT_TRUE(lines.empty());
}

} // namespace
