// The capture panel: its registry store, its controls and what it tells the main window.
#include "panel_fixture.h"

#include "velm/ui/modal_hook.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <thread>

namespace velmora::testing {
namespace {

// Narrows each UTF-16 unit to one char, which is right for ASCII only. The tests feed it registry
// key and value names to label failures.
std::string Utf8(const char16_t* s) {
    std::string out;
    for (; *s; ++s)
        out += char(*s);
    return out;
}

// One registry value as raw bytes with its type, so that a test can check the stored form and not
// just what LoadSettings makes of it.
struct RegValue {
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Gives the tests direct access to the store that CCaptureSettingsDlg uses. Each helper opens its
// key for one operation and closes it again, so no handle stays open between a panel's load or
// save and the check that follows.
class CaptureSettings : public PanelTest {
protected:
    // Returns an open key that the caller must close. An empty subkey gives the Settings key
    // itself. Any other subkey is created when absent, so even a Read of a missing value leaves an
    // empty key behind.
    HKEY Key(LPCWSTR subkey) {
        HKEY settings = app->GetSectionKey(u"Settings");
        if (!*subkey)
            return settings;
        HKEY key = nullptr;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(RegCreateKeyExW(settings, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // The subkey handle stays valid without its parent, so only one handle is passed on to the
        // caller.
        RegCloseKey(settings);
        return key;
    }
    // Gives nullopt when the value does not exist, which lets a test tell a value that was never
    // written from one that is empty or zero.
    std::optional<RegValue> Read(LPCWSTR subkey, LPCWSTR name) {
        HKEY key = Key(subkey);
        RegValue value;
        DWORD bytes = 0;
        std::optional<RegValue> out;
        // With a null buffer the query yields only the type and the size. The vector is then sized
        // to fit and a second query fetches the bytes.
        if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &bytes) == ERROR_SUCCESS) {
            value.data.resize(bytes);
            RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &bytes);
            out = value;
        }
        RegCloseKey(key);
        return out;
    }
    // Passes type and size on as given, without checking that they suit the data. The tests need
    // this to store values that the panel must refuse, such as eight bytes marked REG_DWORD.
    void Write(LPCWSTR subkey, LPCWSTR name, DWORD type, const void* data, DWORD bytes) {
        HKEY key = Key(subkey);
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The file argument brings its own leading backslash, since the folder path is joined to it as
    // it is.
    static std::u16string Desktop(const char16_t* file) {
        WCHAR desktop[MAX_PATH] = {};
        EXPECT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, 0, desktop)));
        return std::u16string(desktop) + file;
    }
};

// No window is created here: LoadSettings works on the members alone, so the defaults can be
// checked without any controls.
TEST_F(CaptureSettings, AFreshRegistryGivesBmpSingleFramesOnTheDesktop) {
    CCaptureSettingsDlg panel;
    panel.LoadSettings();
    EXPECT_EQ(panel.m_nImageType, IMAGE_TYPE_BMP);
    EXPECT_EQ(panel.m_nSaveType, CAPTURE_SINGLE_FRAME);
    // The pointer refers to a record inside the same panel and follows the save mode, so it has to
    // be compared with this panel's own member.
    EXPECT_EQ(panel.m_pCurrentOptions, &panel.m_SingleFrameOpts);
    EXPECT_EQ(panel.m_nJpgQuality, 0u);
    EXPECT_FALSE(panel.m_bNormalize);
    EXPECT_EQ(std::u16string(panel.m_SingleFrameOpts.FileName), Desktop(u"\\velmora.bmp"));
    // The series name has no extension, unlike the names for a single frame and for AVI.
    EXPECT_EQ(std::u16string(panel.m_MultipleFrameOpts.FileName), Desktop(u"\\velmora"));
    EXPECT_EQ(std::u16string(panel.m_AVIOpts.FileName), Desktop(u"\\velmora.avi"));
    EXPECT_EQ(panel.m_MultipleFrameOpts.AppendFileName, APPEND_DATE_TIME);
    EXPECT_EQ(panel.m_MultipleFrameOpts.Event, CAPTURE_EVENT_CONTINUOUS);
    EXPECT_EQ(panel.m_AVIOpts.FPS, 30u);
    EXPECT_EQ(panel.m_AVIOpts.SaveAudio, 1u);
    EXPECT_EQ(panel.m_SingleFrameOpts.ImageType, IMAGE_TYPE_BMP);
    EXPECT_EQ(panel.m_MultipleFrameOpts.ImageType, IMAGE_TYPE_BMP);
}

// Every stored field set to a value of its own.
void Fill(CCaptureSettingsDlg& panel) {
    // LoadSettings must have run before this, because fields not named here keep what it put
    // there. Values differ between neighbouring fields, so a mix-up of two fields or two records
    // shows when they are read back.
    panel.m_nImageType = IMAGE_TYPE_TIFF;
    panel.m_nJpgQuality = 7;
    panel.m_nSaveType = CAPTURE_AVI;
    panel.m_bNormalize = 5; // stored as 1
    // Counts the records from 1 to 3. The first gets "stamp b", "/tmp/fileb" and position 3, the
    // second "stamp c", "/tmp/filec" and 4, the third "stamp d", "/tmp/filed" and 5.
    DWORD n = 1;
    for (CaptureModeOptions* r :
         {&panel.m_SingleFrameOpts, &panel.m_MultipleFrameOpts, &panel.m_AVIOpts}) {
        std::u16string text = u"stamp " + std::u16string(1, char16_t(u'a' + n));
        text.copy(r->Message, MAX_PATH - 1);
        std::u16string file = u"/tmp/file" + std::u16string(1, char16_t(u'a' + n));
        // copy writes no terminator, and the field still holds the longer desktop path from
        // LoadSettings. Without the zeros the rest of that path would follow the new name.
        std::memset(r->FileName, 0, sizeof(r->FileName));
        file.copy(r->FileName, MAX_PATH - 1);
        r->InsertDate = 1;
        r->InsertMessage = 1;
        r->InsertTimestamp = 1;
        // The increment belongs here, at the end of the pass, because the two texts above use n as
        // well.
        r->Position = 2 + n++;
    }
    CaptureModeOptions& m = panel.m_MultipleFrameOpts;
    m.AppendFileName = 1056;
    m.Event = CAPTURE_EVENT_EVERY;
    // Four 16-bit parts, stored together as eight bytes of REG_BINARY.
    m.captEvery = {1, 2, 3, 0};
    m.LimitTime = {0, 4, 5, 0};
    m.TotalLimitTime = {23, 59, 58, 0};
    m.LimitDisk = 11;
    m.TotalLimitDisk = 12;
    m.BufferFrames = 1;
    m.FreezeLive = 1;
    CaptureModeOptions& a = panel.m_AVIOpts;
    a.FPS = 25;
    a.CompressorType = 21;
    a.CompressorHandler = 22;
    a.CompressorKeyFrame = 23;
    a.CompressorQuality = 24;
    // Stored under the value name CompressorFlags, not under a name like that of the field.
    std::u16string(u"Motion JPEG").copy(a.CompressorName, MAX_PATH - 1);
    a.LimitDisk = 31;
    a.BufferFrames = 1;
    a.FreezeLive = 1;
    // The default is 1, so only a zero can show that this value was really stored and read.
    a.SaveAudio = 0;
}

// Works in three steps: a filled panel is saved, the raw values are checked for type and size, and
// a second panel loads them for comparison with the first. The middle step pins the stored format,
// which a save and load that were wrong in the same way would not reveal.
TEST_F(CaptureSettings, EveryValueIsStoredWithItsTypeAndSizeAndReadBack) {
    CCaptureSettingsDlg saved;
    saved.LoadSettings();
    Fill(saved);
    saved.SaveSettings();

    const DWORD kSz = REG_SZ, kDw = REG_DWORD, kBin = REG_BINARY;
    // Size in bytes of a REG_SZ value with its terminator: ten characters take (10 + 1) * 2 = 22
    // bytes and seven take 16.
    auto sz = [](size_t chars) { return DWORD((chars + 1) * sizeof(WCHAR)); };
    struct Case {
        // Null stands for the Settings key itself, so that the label of a failure gets no leading
        // backslash.
        LPCWSTR key;
        LPCWSTR name;
        DWORD type;
        // CompressorFlags is the odd one among the strings: its 520 bytes are the whole field of
        // 260 characters, whereas "Motion JPEG" alone would need (11 + 1) * 2 = 24. BufferFrames
        // and FreezeLive are binary for the series, while BufferFrames is a DWORD for AVI.
        DWORD bytes;
    } cases[] = {
        {nullptr, u"ImageType", kDw, 4},
        {nullptr, u"JPGQuality", kDw, 4},
        {nullptr, u"SaveType", kDw, 4},
        {nullptr, u"NormalizedImage", kDw, 4},
        {u"SingleFrame", u"FileName", kSz, sz(10)},
        {u"SingleFrame", u"Message", kSz, sz(7)},
        {u"SingleFrame", u"Position", kDw, 4},
        {u"MultipleFrame", u"FileName", kSz, sz(10)},
        {u"MultipleFrame", u"AppendFileName", kDw, 4},
        {u"MultipleFrame", u"Event", kDw, 4},
        {u"MultipleFrame", u"captEvery", kBin, 8},
        {u"MultipleFrame", u"LimitTime", kBin, 8},
        {u"MultipleFrame", u"TotalLimitTime", kBin, 8},
        {u"MultipleFrame", u"LimitDisk", kDw, 4},
        {u"MultipleFrame", u"TotalLimitDisk", kDw, 4},
        {u"MultipleFrame", u"BufferFrames", kBin, 4},
        {u"MultipleFrame", u"FreezeLive", kBin, 4},
        {u"MultipleFrame", u"InsertTimestamp", kDw, 4},
        {u"AVI", u"FileName", kSz, sz(10)},
        {u"AVI", u"FPS", kDw, 4},
        {u"AVI", u"CompressorQuality", kDw, 4},
        {u"AVI", u"CompressorFlags", kSz, 520},
        {u"AVI", u"Event", kDw, 4},
        {u"AVI", u"LimitDisk", kDw, 4},
        {u"AVI", u"BufferFrames", kDw, 4},
        {u"AVI", u"SaveAudio", kDw, 4},
        {u"AVI", u"Message", kSz, sz(7)},
    };
    for (const Case& c : cases) {
        std::optional<RegValue> value = Read(c.key ? c.key : u"", c.name);
        std::string what = (c.key ? Utf8(c.key) + "\\" : std::string()) + Utf8(c.name);
        // Fatal, since the next lines dereference the value.
        ASSERT_TRUE(value) << what;
        EXPECT_EQ(value->type, c.type) << what;
        EXPECT_EQ(value->data.size(), c.bytes) << what;
    }
    // Fill set the member to 5. The stored DWORD is 1, lowest byte first.
    EXPECT_EQ(Read(u"", u"NormalizedImage")->data, (std::vector<BYTE>{1, 0, 0, 0}));
    // The parts 1, 2, 3 and 0 follow each other as 16-bit words, each with its low byte first.
    EXPECT_EQ(Read(u"MultipleFrame", u"captEvery")->data,
              (std::vector<BYTE>{1, 0, 2, 0, 3, 0, 0, 0}));

    // A new panel on the same store plays the part of the next program start.
    CCaptureSettingsDlg loaded;
    loaded.LoadSettings();
    EXPECT_EQ(loaded.m_nImageType, IMAGE_TYPE_TIFF);
    EXPECT_EQ(loaded.m_nJpgQuality, 7u);
    EXPECT_EQ(loaded.m_nSaveType, CAPTURE_AVI);
    EXPECT_EQ(loaded.m_pCurrentOptions, &loaded.m_AVIOpts);
    EXPECT_TRUE(loaded.m_bNormalize);
    // The records come back whole, but for what is not stored: the image type is the panel's
    // and the AVI event is written, not read.
    saved.m_SingleFrameOpts.ImageType = saved.m_MultipleFrameOpts.ImageType = IMAGE_TYPE_TIFF;
    saved.m_AVIOpts.Event = 0;
    // Comparing whole records also covers the fields that Fill left at their defaults and the
    // characters behind each string's terminator, so stale text in a buffer would fail here too.
    EXPECT_EQ(std::memcmp(&loaded.m_SingleFrameOpts, &saved.m_SingleFrameOpts,
                          sizeof(CaptureModeOptions)),
              0);
    EXPECT_EQ(std::memcmp(&loaded.m_MultipleFrameOpts, &saved.m_MultipleFrameOpts,
                          sizeof(CaptureModeOptions)),
              0);
    EXPECT_EQ(std::memcmp(&loaded.m_AVIOpts, &saved.m_AVIOpts, sizeof(CaptureModeOptions)), 0);
}

// The AVI record's TotalLimitDisk is left out of the store on purpose of the format: SaveSettings
// writes no value for it and keeps the member at 250, and the next panel starts from 0. The series
// record does store its field of the same name.
TEST_F(CaptureSettings, TheAviFrameLimitLastsOnlyUntilTheProgramEnds) {
    CCaptureSettingsDlg panel;
    panel.LoadSettings();
    panel.m_AVIOpts.TotalLimitDisk = 250;
    panel.SaveSettings();
    EXPECT_FALSE(Read(u"AVI", u"TotalLimitDisk"));
    EXPECT_EQ(panel.m_AVIOpts.TotalLimitDisk, 250u);

    CCaptureSettingsDlg restarted;
    restarted.LoadSettings();
    EXPECT_EQ(restarted.m_AVIOpts.TotalLimitDisk, 0u);
}

// Each case stores one unsuitable value, loads a new panel and expects the same settings as from
// an empty store. A value counts only if both its type and its size fit the field.
TEST_F(CaptureSettings, AValueOfAnotherTypeOrSizeKeepsTheDefault) {
    const DWORD jpeg = IMAGE_TYPE_JPEG;
    // Eight bytes for a four-byte field. It is tried as REG_QWORD and as REG_DWORD, so the size is
    // refused even when the type is right.
    const ULONGLONG wide = CAPTURE_SERIES;
    // Two bytes short of the eight that captEvery takes.
    const BYTE six[6] = {1, 0, 2, 0, 3, 0};
    // The size is right in both uses but the type is not: BufferFrames of the series is kept as
    // binary and LimitDisk as a DWORD.
    const DWORD one = 1;
    const DWORD every = CAPTURE_EVENT_EVERY;
    const std::u16string expand = u"%TEMP%\\x.bmp";
    // With its terminator this takes 602 bytes, more than the 520 of the field. Such a name is
    // refused as a whole, not cut to fit.
    const std::u16string tooLong(300, u'y');
    const std::u16string text = u"1001";
    struct Case {
        LPCWSTR key;
        LPCWSTR name;
        DWORD type;
        const void* data;
        DWORD bytes;
    } cases[] = {
        {u"", u"ImageType", REG_SZ, text.c_str(), DWORD((text.size() + 1) * 2)},
        {u"", u"ImageType", REG_BINARY, &jpeg, 4},
        {u"", u"SaveType", REG_QWORD, &wide, 8},
        {u"", u"SaveType", REG_DWORD, &wide, 8},
        {u"MultipleFrame", u"captEvery", REG_BINARY, six, 6},
        {u"MultipleFrame", u"BufferFrames", REG_DWORD, &one, 4},
        {u"MultipleFrame", u"LimitDisk", REG_BINARY, &one, 4},
        {u"AVI", u"SaveAudio", REG_BINARY, &jpeg, 4},
        {u"AVI", u"Event", REG_DWORD, &every, 4}, // written, never read
        {u"SingleFrame", u"FileName", REG_EXPAND_SZ, expand.c_str(),
         DWORD((expand.size() + 1) * 2)},
        {u"SingleFrame", u"FileName", REG_SZ, tooLong.c_str(), DWORD((tooLong.size() + 1) * 2)},
        {u"SingleFrame", u"Position", REG_SZ, text.c_str(), DWORD((text.size() + 1) * 2)},
    };
    // Must be loaded before the first Write, while the store is still empty, as every case is
    // measured against it.
    CCaptureSettingsDlg defaults;
    defaults.LoadSettings();
    for (const Case& c : cases) {
        Write(c.key, c.name, c.type, c.data, c.bytes);
        CCaptureSettingsDlg panel;
        panel.LoadSettings();
        // Several cases share a value name, so the label needs type and size to tell them apart.
        std::string what = Utf8(c.key) + "\\" + Utf8(c.name) + " type " + std::to_string(c.type) +
                           " size " + std::to_string(c.bytes);
        EXPECT_EQ(panel.m_nImageType, defaults.m_nImageType) << what;
        EXPECT_EQ(panel.m_nSaveType, defaults.m_nSaveType) << what;
        // The first element names std::pair and so fixes the type for the two braced ones after
        // it.
        for (auto [got, want] : {std::pair{&panel.m_SingleFrameOpts, &defaults.m_SingleFrameOpts},
                                 {&panel.m_MultipleFrameOpts, &defaults.m_MultipleFrameOpts},
                                 {&panel.m_AVIOpts, &defaults.m_AVIOpts}})
            EXPECT_EQ(std::memcmp(got, want, sizeof(CaptureModeOptions)), 0) << what;
        // Takes the value out again. Otherwise it would still be there for the later cases, and a
        // failure could no longer be put down to a single value.
        HKEY key = Key(c.key);
        RegDeleteValueW(key, c.name);
        RegCloseKey(key);
    }
}

// This is the boundary below the refused 602 bytes: 520 bytes fit the field exactly, so the value
// is accepted, but there is no room left for a terminator.
TEST_F(CaptureSettings, AStringThatFillsItsFieldLosesItsLastCharacterForTheTerminator) {
    const std::u16string full(MAX_PATH, u'f'); // 520 bytes, no terminator
    Write(u"SingleFrame", u"FileName", REG_SZ, full.data(), DWORD(full.size() * 2));
    Write(u"AVI", u"CompressorFlags", REG_SZ, full.data(), DWORD(full.size() * 2));
    CCaptureSettingsDlg panel;
    // Unterminated text after the field shows a read past its end.
    std::memset(panel.m_SingleFrameOpts.Message, 'M', sizeof(panel.m_SingleFrameOpts.Message));
    panel.LoadSettings();
    // The field keeps 259 characters and the last place becomes the terminator. As all characters
    // are alike, substr(1) gives the expected text although it drops the first one.
    EXPECT_EQ(std::u16string(panel.m_SingleFrameOpts.FileName), full.substr(1));
    EXPECT_EQ(std::u16string(panel.m_AVIOpts.CompressorName), full.substr(1));
}

// Adds a created panel with its controls, starting from JPEG, series mode and quality 4. None of
// the three is a default, so a control that shows them must have got them from the store.
class CapturePanel : public CaptureSettings {
protected:
    void SetUp() override {
        CaptureSettings::SetUp();
        const DWORD jpeg = IMAGE_TYPE_JPEG, series = CAPTURE_SERIES, quality = 4;
        // The values have to be in the store before Create, which is what brings them into the
        // panel; no test of this fixture calls LoadSettings itself.
        Write(u"", u"ImageType", REG_DWORD, &jpeg, 4);
        Write(u"", u"SaveType", REG_DWORD, &series, 4);
        Write(u"", u"JPGQuality", REG_DWORD, &quality, 4);
        ASSERT_TRUE(panel.Create(owner_wnd));
        // Reading the notifications empties the list, so each test begins without those from
        // creation.
        notifications();
    }
    void TearDown() override {
        // The hook is global and its lambdas refer to this fixture, so it must be gone before the
        // fixture is.
        velm::ui::set_modal_hook({});
        // The panel goes before the base fixture takes down what it was created on.
        panel.DestroyWindow();
        CaptureSettings::TearDown();
    }
    HWND item(int id) { return ::GetDlgItem(panel.m_hWnd, id); }
    bool enabled(int id) { return ::IsWindowEnabled(item(id)); }
    // The panel itself is hidden: its controls' own style tells.
    bool visible(int id) { return ::GetWindowLongPtrW(item(id), GWL_STYLE) & WS_VISIBLE; }
    bool checked(int id) { return panel.IsDlgButtonChecked(id) == BST_CHECKED; }
    // The message is sent, not posted, so the panel's handlers have finished when this returns. A
    // disabled button ignores it.
    void click(int id) { ::SendMessageW(item(id), BM_CLICK, 0, 0); }
    // The ids of the enabled controls among those the enabling rules touch.
    std::vector<int> enabled_controls() {
        std::vector<int> out;
        // The result keeps this order, so the expected lists must follow it. IDC_CAPT_JPEG is not
        // among them and is checked separately where the controls are locked.
        for (int id : {IDC_CAPT_BMP, IDC_CAPT_NORMALIZE, IDC_CAPT_QUALITY, IDC_CAPT_SINGLE,
                       IDC_CAPT_SINGLE_OPTS, IDC_CAPT_SERIES_OPTS, IDC_CAPT_AVI_OPTS,
                       IDC_CAPT_START, IDC_CAPT_PROGRESS, IDC_CAPT_SAVING})
            if (enabled(id))
                out.push_back(id);
        return out;
    }

    CCaptureSettingsDlg panel;
};

// The cases form one sequence, each click acting on the state the last one left. JPEG changes
// nothing, TIFF swaps the quality slider for the normalize box, AVI swaps the series options for
// its own, BMP turns the normalize box off, and single mode brings its options button.
TEST_F(CapturePanel, TheStoredFormatAndModeAreShownAndEnableTheirControls) {
    EXPECT_TRUE(checked(IDC_CAPT_JPEG));
    EXPECT_FALSE(checked(IDC_CAPT_BMP));
    EXPECT_TRUE(checked(IDC_CAPT_SERIES));
    EXPECT_EQ(panel.m_pCurrentOptions, &panel.m_MultipleFrameOpts);
    EXPECT_EQ(panel.SendDlgItemMessage(IDC_CAPT_QUALITY, TBM_GETPOS), 4);
    EXPECT_EQ(text(panel, IDC_CAPT_START), CString(u"Start Capture"));
    // Hidden but still enabled, which is why both ids appear in each list below.
    EXPECT_FALSE(visible(IDC_CAPT_PROGRESS));
    EXPECT_FALSE(visible(IDC_CAPT_SAVING));

    struct Case {
        int click;
        std::vector<int> enabled;
    } cases[] = {
        {IDC_CAPT_JPEG,
         {IDC_CAPT_BMP, IDC_CAPT_QUALITY, IDC_CAPT_SINGLE, IDC_CAPT_SERIES_OPTS, IDC_CAPT_START,
          IDC_CAPT_PROGRESS, IDC_CAPT_SAVING}},
        {IDC_CAPT_TIFF,
         {IDC_CAPT_BMP, IDC_CAPT_NORMALIZE, IDC_CAPT_SINGLE, IDC_CAPT_SERIES_OPTS, IDC_CAPT_START,
          IDC_CAPT_PROGRESS, IDC_CAPT_SAVING}},
        {IDC_CAPT_AVI,
         {IDC_CAPT_BMP, IDC_CAPT_NORMALIZE, IDC_CAPT_SINGLE, IDC_CAPT_AVI_OPTS, IDC_CAPT_START,
          IDC_CAPT_PROGRESS, IDC_CAPT_SAVING}},
        {IDC_CAPT_BMP,
         {IDC_CAPT_BMP, IDC_CAPT_SINGLE, IDC_CAPT_AVI_OPTS, IDC_CAPT_START, IDC_CAPT_PROGRESS,
          IDC_CAPT_SAVING}},
        {IDC_CAPT_SINGLE,
         {IDC_CAPT_BMP, IDC_CAPT_SINGLE, IDC_CAPT_SINGLE_OPTS, IDC_CAPT_START, IDC_CAPT_PROGRESS,
          IDC_CAPT_SAVING}},
    };
    for (const Case& c : cases) {
        click(c.click);
        EXPECT_EQ(enabled_controls(), c.enabled) << c.click;
    }
    EXPECT_EQ(panel.m_nImageType, IMAGE_TYPE_BMP);
    EXPECT_EQ(panel.m_nSaveType, CAPTURE_SINGLE_FRAME);
    EXPECT_EQ(panel.m_pCurrentOptions, &panel.m_SingleFrameOpts);
    // The format is copied to both image records, not just to the one in use: single mode is
    // current here, yet the series record changes as well.
    click(IDC_CAPT_RAW);
    EXPECT_EQ(panel.m_SingleFrameOpts.ImageType, IMAGE_TYPE_RAW);
    EXPECT_EQ(panel.m_MultipleFrameOpts.ImageType, IMAGE_TYPE_RAW);
    // The box was disabled under BMP. This click has an effect only because RAW was chosen first.
    click(IDC_CAPT_NORMALIZE);
    EXPECT_TRUE(panel.m_bNormalize);
    // Choosing a format or mode tells the owner nothing.
    EXPECT_TRUE(notifications().empty());
}

TEST_F(CapturePanel, TheSliderEditsTheJpegQuality) {
    // TBM_SETPOS moves the slider without telling its parent, so the scroll message that a user's
    // drag would cause is sent by hand.
    panel.SendDlgItemMessage(IDC_CAPT_QUALITY, TBM_SETPOS, TRUE, 9);
    panel.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                      reinterpret_cast<LPARAM>(item(IDC_CAPT_QUALITY)));
    EXPECT_EQ(panel.m_nJpgQuality, 9u);
    panel.SaveSettings();
    EXPECT_EQ(Read(u"", u"JPGQuality")->data, (std::vector<BYTE>{9, 0, 0, 0}));
}

// A notification pairs the panel's id with a code. The code for starting and stopping is the same,
// so an owner can't tell the two apart by it and has to ask IsCapturing.
TEST_F(CapturePanel, StartAndStopNotifyAndLockTheOtherControls) {
    click(IDC_CAPT_START);
    EXPECT_TRUE(panel.IsCapturing());
    EXPECT_EQ(notifications(), (std::vector<Notification>{{112, PN_CAPTURE_TOGGLE}}));
    // While capturing, only the start button stays usable, as it is also the way to stop.
    EXPECT_EQ(enabled_controls(), std::vector<int>{IDC_CAPT_START});
    EXPECT_FALSE(enabled(IDC_CAPT_JPEG));
    EXPECT_EQ(text(panel, IDC_CAPT_START), CString(u"Stop Capture"));

    click(IDC_CAPT_START);
    EXPECT_FALSE(panel.IsCapturing());
    EXPECT_EQ(notifications(), (std::vector<Notification>{{112, PN_CAPTURE_TOGGLE}}));
    // Unlocking goes by format and mode again and does not simply enable everything: JPEG in
    // series mode has the slider but not the single-frame options.
    EXPECT_TRUE(enabled(IDC_CAPT_QUALITY));
    EXPECT_FALSE(enabled(IDC_CAPT_SINGLE_OPTS));
    EXPECT_EQ(text(panel, IDC_CAPT_START), CString(u"Start Capture"));
}

TEST_F(CapturePanel, SetCapturingOffTheUiThreadPostsTheControlUpdate) {
    // join blocks the UI thread until the call returns. This works because the control update is
    // posted; sending it to this thread would leave both waiting for each other.
    std::thread([&] { panel.SetCapturing(TRUE); }).join();
    EXPECT_TRUE(panel.IsCapturing()); // at once
    MSG msg;
    // The posted update reaches the controls only when the messages are dispatched.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_TRUE(checked(IDC_CAPT_START));
    EXPECT_EQ(text(panel, IDC_CAPT_START), CString(u"Stop Capture"));
    EXPECT_FALSE(enabled(IDC_CAPT_BMP));

    panel.SetCapturing(FALSE); // on the UI thread: at once
    EXPECT_FALSE(checked(IDC_CAPT_START));
    EXPECT_TRUE(enabled(IDC_CAPT_BMP));
    // A change made through SetCapturing is not reported back, whereas a click on the button is.
    EXPECT_TRUE(notifications().empty());
}

TEST_F(CapturePanel, TheSavingDisplayShowsOnlyTheProgress) {
    // The argument runs against the method's name: FALSE brings up the saving display and TRUE
    // brings back the normal controls.
    panel.SetSavingMode(FALSE);
    EXPECT_EQ(enabled_controls(), (std::vector<int>{IDC_CAPT_PROGRESS, IDC_CAPT_SAVING}));
    EXPECT_TRUE(visible(IDC_CAPT_PROGRESS));
    EXPECT_TRUE(visible(IDC_CAPT_SAVING));
    EXPECT_FALSE(visible(IDC_CAPT_START));

    panel.SetSavingMode(TRUE);
    // The progress pair is now disabled as well as hidden, unlike after creation, when it is
    // hidden but enabled. The rest follows JPEG and series mode again.
    EXPECT_EQ(enabled_controls(), (std::vector<int>{IDC_CAPT_BMP, IDC_CAPT_QUALITY, IDC_CAPT_SINGLE,
                                                    IDC_CAPT_SERIES_OPTS, IDC_CAPT_START}));
    EXPECT_FALSE(visible(IDC_CAPT_PROGRESS));
    EXPECT_FALSE(visible(IDC_CAPT_SAVING));
    EXPECT_TRUE(visible(IDC_CAPT_START));
}

// Runs the dialog twice with the same text, first cancelled and then accepted, so the difference
// in the record, the store and the notifications comes from the button alone.
TEST_F(CapturePanel, AnAcceptedOptionsDialogStoresTheRecordAndNotifies) {
    velm::ui::set_modal_hook([&](HWND dialog) {
        // The GUI layer disables an owned window's widgets with its owner's: a click would not
        // reach the buttons.
        ::EnableWindow(owner, TRUE);
        SetDlgItemTextW(dialog, IDC_OPT_FILE_NAME, u"/tmp/series");
        // Ends the modal loop. Until then the click that opened the dialog does not return.
        SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    });
    click(IDC_CAPT_SERIES_OPTS);
    EXPECT_NE(std::u16string(panel.m_MultipleFrameOpts.FileName), u"/tmp/series");
    // The name is absent altogether, so neither Create nor the cancelled dialog has saved the
    // record.
    EXPECT_FALSE(Read(u"MultipleFrame", u"FileName"));
    EXPECT_TRUE(notifications().empty());

    velm::ui::set_modal_hook([&](HWND dialog) {
        // The dialog belongs to the main window and not to the panel whose button opened it.
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
        ::EnableWindow(owner, TRUE);
        SetDlgItemTextW(dialog, IDC_OPT_FILE_NAME, u"/tmp/series");
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    click(IDC_CAPT_SERIES_OPTS);
    EXPECT_EQ(std::u16string(panel.m_MultipleFrameOpts.FileName), u"/tmp/series");
    std::optional<RegValue> stored = Read(u"MultipleFrame", u"FileName");
    ASSERT_TRUE(stored);
    // The stored bytes include the terminator, so they can be read as a string directly.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(stored->data.data())),
              u"/tmp/series");
    EXPECT_EQ(notifications(), (std::vector<Notification>{{112, 1}}));
}

} // namespace
} // namespace velmora::testing
