// The main window's lookup-table handlers on a stepped board: the table and its switch on the
// card, table files through the file dialogs, and their errors.
#include "viewer_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace velm::viewer::testing {
namespace {

// Drives the lookup-table panel by button clicks and compares three copies of the table byte for
// byte: the curves in the panel, the main window's holder and the card as read back. SetUp boots
// one board and insists on a grabber handle, because card() reads the table through it. File
// dialogs are answered from a queue: a test puts a path in with answer() before it clicks Load or
// Save, and file_requests() later gives what the handlers asked for. Both take the dialogs' mutex,
// and a click with no answer queued counts as cancelled.
class LutHandlers : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        boot({{}});
        start();
        ASSERT_NE(frame().m_hGrabber, nullptr);
        panel().ShowWindow(SW_SHOW);
    }
    CRGBLutDlg& panel() { return frame().m_RGBLutDlg; }
    // SendMessage returns once the button has dealt with the click, so a test can check the result
    // on the next line.
    void click(int id) { ::SendMessageW(::GetDlgItem(panel().m_hWnd, id), BM_CLICK, 0, 0); }
    ORVSDI_LUT card() {
        ORVSDI_LUT lut{};
        EXPECT_EQ(ORVSDI_GetLUT(frame().m_hGrabber, 0, &lut), ORVSDI_STATUS_OK);
        return lut;
    }
    ORVSDI_LUT shown() {
        ORVSDI_LUT lut;
        panel().GetLUT(&lut);
        return lut;
    }
    void answer(const std::filesystem::path& path) {
        std::lock_guard lock(dialogs_->mutex);
        dialogs_->file_answers.push_back(velm::ui::FileChoice{path.u16string(), 0});
    }
    std::vector<velm::ui::FileRequest> file_requests() {
        std::lock_guard lock(dialogs_->mutex);
        return dialogs_->files;
    }
    // Counts how many of the three colour curves are in pencil mode, 0 to 3; a loaded table puts
    // all three there.
    int pencils() {
        int count = 0;
        for (QlLUTControl* c : {&panel().m_Red, &panel().m_Green, &panel().m_Blue})
            count += c->CurveWnd().CurveType() == QL_CURVE_PENCIL;
        return count;
    }
    static bool same(const ORVSDI_LUT& a, const ORVSDI_LUT& b) {
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    }
};

TEST_F(LutHandlers, TransferAndEnableReachTheCard) {
    for (QlLUTControl* c : {&panel().m_Red, &panel().m_Green, &panel().m_Blue})
        c->SetGamma(2.2);
    click(IDC_LUT_TRANSFER);
    ORVSDI_LUT sent = card();
    EXPECT_TRUE(same(sent, shown()));
    EXPECT_TRUE(same(frame().m_Holder.m_Lut, sent));
    // The gamma curve is 255 * (i / 255)^2.2, rounded: entry 128 gives about 55.98, so 56.
    EXPECT_EQ(sent.Entries[128].Output_G, BYTE(std::pow(128.0, 2.2) * std::pow(255.0, -1.2) + 0.5));

    // The switch starts off, so the first click gives 1 and the second 0. The 7 is neither, so a
    // call that left the variable alone would fail the test.
    for (BYTE expected : {1, 0}) {
        click(IDC_LUT_ENABLE);
        BYTE enabled = 7;
        EXPECT_EQ(ORVSDI_IsLUTEnable(frame().m_hGrabber, 0, &enabled), ORVSDI_STATUS_OK);
        EXPECT_EQ(enabled, expected);
        EXPECT_EQ(frame().m_Holder.m_bLutEnabled, expected);
    }
    EXPECT_TRUE(message_texts().empty());
}

// Red rises, green rises at half the slope and blue falls: entry 200 holds 200, 100 and 55. Three
// different shapes would show up channels that got swapped.
TEST_F(LutHandlers, ALoadedTableReachesTheCardAsTheCurvesApproximation) {
    ORVSDI_LUT file;
    for (int i = 0; i < 256; ++i)
        file.Entries[i] = {BYTE(i), BYTE(i / 2), BYTE(255 - i), BYTE(i)};
    const auto path = home_.path() / "ramp.lut";
    ASSERT_EQ(ORVSDI_WriteLUTFileW(&file, path.u16string().c_str()), ORVSDI_STATUS_OK);
    ORVSDI_LUT before = card();
    answer(path);
    click(IDC_LUT_LOAD);
    EXPECT_TRUE(same(card(), before)); // not before Transfer
    EXPECT_EQ(pencils(), 3);

    click(IDC_LUT_TRANSFER);
    ORVSDI_LUT sent = card();
    EXPECT_TRUE(same(sent, shown()));
    // The card gets the curves' values, which only come near the file's, hence the tolerance of 3
    // below.
    EXPECT_FALSE(same(sent, file));
    for (int i = 0; i < 250; ++i) {
        EXPECT_NEAR(sent.Entries[i].Output_R, file.Entries[i].Output_R, 3) << i;
        EXPECT_NEAR(sent.Entries[i].Output_B, file.Entries[i].Output_B, 3) << i;
    }
    EXPECT_EQ(sent.Entries[255].Output_R, 255);
    // The last point of the green curve is 255, although the file has 255 / 2 = 127 there.
    EXPECT_EQ(sent.Entries[255].Output_G, 255);

    // Saving: the same filter, flags and default extension, from the folder just used.
    answer(home_.path() / "saved");
    // The answer has no extension, yet the file is read back as saved.lut: the save handler adds
    // it.
    click(IDC_LUT_SAVE);
    ORVSDI_LUT saved{};
    ASSERT_EQ(ORVSDI_ReadLUTFileW(&saved, (home_.path() / "saved.lut").u16string().c_str()),
              ORVSDI_STATUS_OK);
    EXPECT_TRUE(same(saved, shown()));
    auto requests = file_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].save);
    EXPECT_TRUE(requests[1].save);
    EXPECT_EQ(requests[1].folder, home_.path().u16string());
    for (const auto& r : requests) {
        EXPECT_EQ(r.owner, panel().m_hWnd);
        EXPECT_EQ(r.flags, DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
        ASSERT_EQ(r.filters.size(), 2u);
        EXPECT_EQ(r.filters[0].name, u"LUT Files (*.lut)");
        EXPECT_EQ(r.filters[0].patterns, u"*.lut");
        EXPECT_EQ(r.filters[1].patterns, u"*.*");
    }
    EXPECT_TRUE(message_texts().empty());
}

TEST_F(LutHandlers, TableFileErrorsAreShownAndTheReadersTableIsKept) {
    { std::ofstream(home_.path() / "bad.lut") << "not a table\n"; }
    answer(home_.path() / "missing.lut");
    click(IDC_LUT_LOAD);
    // The failed read still reached the curves, which are now drawn from that table.
    EXPECT_EQ(pencils(), 3); // the reader's all-zero table
    answer(home_.path() / "bad.lut");
    click(IDC_LUT_LOAD);
    answer(home_.path() / "no" / "such" / "folder" / "out.lut");
    click(IDC_LUT_SAVE);
    click(IDC_LUT_LOAD); // cancelled: nothing
    // Messages give the file name without folder or extension. The cancelled load adds no message
    // but does count as a request, so there are four requests and three messages.
    EXPECT_EQ(message_texts(),
              (std::vector<std::u16string>{u"Can't read file missing", u"Can't read file bad",
                                           u"Can't write file out"}));
    EXPECT_EQ(file_requests().size(), 4u);
}

} // namespace
} // namespace velm::viewer::testing
