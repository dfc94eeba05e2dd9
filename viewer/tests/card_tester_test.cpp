// The register tester on a stepped board: its rows' value edits, field edits and bit boxes, the
// registers they read and write, the I2C box, and polling.
#include "viewer_fixture.h"

#include "panels/tester/reg_pages.h"

#include "velm_regs.h"

namespace velm::viewer::testing {
namespace {

// The values are passed to the dialog as page indexes, so their order has to match its pages;
// FieldEditsHoldTheirLargestValue also runs from the first to the last.
enum Page { TEST, FRAMEGRABBER, SDI_CHIP, POINTER_QUEUE, CSC, STATISTIC, INTERRUPTS, FLASH, UART };

// Records boxes like the fixture's service and, as a real box's message loop would, lets the
// poll timer tick while one is shown (a few levels deep at most).
class TickingDialogs : public velm::ui::RecordingDialogService {
public:
    // The box is recorded first, then the tick is sent and handled before the answer is returned,
    // as if it had come while the box was open. If the tick raises another box this function is
    // entered again; the depth limit makes that show up as extra recorded boxes and not as endless
    // recursion.
    int message_box(const velm::ui::MessageBoxRequest& request) override {
        int answer = RecordingDialogService::message_box(request);
        if (tester && depth < 3) {
            ++depth;
            ::SendMessageW(tester, WM_TIMER, CCardTesterDlg::IDT_POLL, 0);
            --depth;
        }
        return answer;
    }
    // While this is null the service just records.
    HWND tester = nullptr;
    int depth = 0;
};

class CardTester : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        boot({{}});
        start();
        ASSERT_NE(frame().m_hGrabber, nullptr);
        tester().ShowWindow(SW_SHOW); // as the Debug command does once the password is right
        // Register reads fail without tester access, as
        // ErrorBoxesNeverNestAndAFailedPollStopsPolling shows, so a refusal is caught here before
        // it can confuse a test.
        ASSERT_TRUE(frame().m_bTesterAccess);
    }
    CCardTesterDlg& tester() { return frame().m_CardTesterDlg; }
    CRegTab& page(Page p) { return *tester().Page(p); }
    static void click(CWnd& parent, int id) {
        ::SendMessageW(::GetDlgItem(parent.m_hWnd, id), BM_CLICK, 0, 0);
    }
    static std::u16string text(CWnd& parent, int id) {
        CString s;
        parent.GetDlgItemText(id, s);
        return std::u16string(LPCTSTR(s));
    }
    // The form the value edits show after a read: 16 upper-case digits, so 18 becomes
    // 0x0000000000000012.
    static std::u16string hex64(uint64_t value) {
        CString s;
        s.Format(u"0x%016I64X", value);
        return std::u16string(LPCTSTR(s));
    }
    // The index of the row for a register, to be added to the base IDs such as IDC_REG_VALUE. The
    // offset alone is not enough, since the DMA counts have one row for each of two windows. A
    // missing row fails the test but does not stop it: row 0 is returned.
    static int row_of(const CRegTab& tab, ULONGLONG offset, BYTE select = 0) {
        for (int n = 0; n < tab.RowCount(); ++n) {
            if (tab.Row(n).nOffset == offset && tab.Row(n).nWindowSelect == select)
                return n;
        }
        ADD_FAILURE() << "no row for " << offset;
        return 0;
    }
    // Reads the register through the driver and past the dialog, so the dialog's texts are checked
    // against an independent value. A failed read is recorded as a test failure.
    ULONGLONG card(ULONGLONG offset, BYTE window = 0) {
        ULONGLONG value = 0;
        EXPECT_EQ(noexp_ORVSDI_ReadConf(frame().m_hGrabber, window, offset, &value),
                  ORVSDI_STATUS_OK);
        return value;
    }
    // KillTimer succeeds just when the timer exists, which answers the question but also stops the
    // timer: a second call would return false.
    bool timer_running() { return ::KillTimer(tester().m_hWnd, CCardTesterDlg::IDT_POLL); }
    // Replaces both the installed service and the fixture's pointer to it, so the boxes recorded
    // from here on are the ones the test looks at. Boxes from before the call stay with the old
    // service.
    std::shared_ptr<TickingDialogs> ticking_dialogs() {
        auto ticking = std::make_shared<TickingDialogs>();
        ticking->tester = tester().m_hWnd;
        dialogs_ = ticking;
        velm::ui::set_dialog_service(ticking);
        return ticking;
    }
};

TEST_F(CardTester, FieldsBitsAndValueEditFollowEachOther) {
    // A field's value is masked to its bits; the other bits and field edits keep their state.
    CRegTab& fg = page(FRAMEGRABBER);
    const int video = row_of(fg, REG_VIDEO_PARAMS);
    // 0xC8 is 1100 1000 in binary. The field covers bits 0 to 2, which are clear, so it shows
    // 0x00.
    fg.SetDlgItemText(IDC_REG_VALUE + video, u"0xC8");
    EXPECT_EQ(text(fg, 3020), u"0x00");
    fg.SetDlgItemText(3020, u"0x3F");
    // Of the typed 0x3F the field keeps its three bits, 111, and 0xC8 becomes 0xCF. Bit 3 was set
    // before, and bits 4 and 5 stay clear although the typed value has them.
    EXPECT_EQ(text(fg, IDC_REG_VALUE + video), hex64(0xCF));
    for (UINT bit = 0; bit < 6; ++bit)
        EXPECT_EQ(fg.IsDlgButtonChecked(IDC_REG_BITS_B + bit), bit <= 3) << bit;
    EXPECT_EQ(text(fg, 3020), u"0x3F"); // the typed text stays

    CRegTab& sdi = page(SDI_CHIP);
    const int i2c = row_of(sdi, REG_SDI_I2C);
    sdi.SetDlgItemText(IDC_REG_VALUE + i2c, u"0x0000012345678ABC");
    // The value splits into 16-bit fields from the low end: 0x8ABC, 0x4567 and 0x0123. The top 16
    // bits belong to none of the three.
    const std::u16string fields[] = {u"0x8ABC", u"0x4567", u"0x0123"};
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(text(sdi, 3020 + f), fields[f]);
    // Bit 62 lies above the three fields, so the value changes and their texts do not.
    click(sdi, IDC_REG_BITS_A + 62);
    EXPECT_EQ(text(sdi, IDC_REG_VALUE + i2c), hex64(0x4000012345678ABC));
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(text(sdi, 3020 + f), fields[f]);
    // A bit inside a field rewrites that field only.
    click(sdi, IDC_REG_BITS_A + 32);
    // Bit 32 is the lowest bit of the third field; it was set, and the click clears it, turning
    // 0x0123 into 0x0122.
    EXPECT_EQ(text(sdi, 3022), u"0x0122");
    EXPECT_EQ(text(sdi, 3020), fields[0]);
    EXPECT_TRUE(message_texts().empty());
}

TEST_F(CardTester, FieldEditsHoldTheirLargestValue) {
    for (int p = TEST; p <= UART; ++p) {
        CRegTab& tab = page(Page(p));
        for (int n = 0; n < tab.RowCount(); ++n) {
            // A row's field list ends with an entry whose edit ID is zero.
            for (const REG_TAB_FIELD* f = tab.Row(n).Fields; f->nEditID; ++f) {
                CString widest;
                // Taking the field out of a value with all bits set gives its largest number, 7
                // for a field of three bits, written in the field's own format.
                widest.Format(f->pszFormat, unsigned(velm_field_get(~0ULL, f->nFirst, f->nLast)));
                CWnd* edit = tab.GetDlgItem(int(f->nEditID));
                CClientDC dc(edit);
                // A new device context measures with the system font, so the edit's font is
                // selected for the measurement and the former one put back before the context goes
                // away.
                CFont* previous = dc.SelectObject(edit->GetFont());
                SIZE extent{};
                ::GetTextExtentPoint32W(dc.m_hDC, widest, widest.GetLength(), &extent);
                dc.SelectObject(previous);
                CRect client;
                edit->GetClientRect(&client);
                // Room for the edit's frame and text margins, two pixels each on both sides.
                EXPECT_GE(client.Width(), extent.cx + 8) << p << " " << f->nEditID;
            }
        }
    }
}

TEST_F(CardTester, ValueEditsWriteAndReadBackAllSixtyFourBits) {
    struct Case {
        const char16_t* typed;
        uint64_t written;
    };
    // Numbers follow the C prefixes: 0x is hexadecimal and a leading 0 octal, so 012 is 10.
    // Leading blanks are skipped, a minus gives the two's complement, and what exceeds 64 bits is
    // dropped.
    const Case cases[] = {{u"12", 12},
                          {u"012", 10},
                          {u"0x12", 18},
                          {u" 0XfF", 255},
                          {u"0xFFFFFFFFFFFFFFFF", ~0ull},
                          {u"0x8000000000000000", 0x8000000000000000ull},
                          {u"-1", ~0ull},
                          {u"-0x10", 0ull - 16},
                          {u"18446744073709551617", 1}}; // 2^64 + 1 wraps
    CRegTab& test = page(TEST);
    const int pattern = row_of(test, REG_TEST_PATTERN);
    for (const Case& c : cases) {
        test.SetDlgItemText(IDC_REG_VALUE + pattern, c.typed);
        click(test, IDC_REG_WRITE + pattern);
        EXPECT_EQ(card(REG_TEST_PATTERN), c.written) << "case " << &c - cases;
        // The edit is emptied so that the text checked below can come only from the read, not from
        // what was typed.
        test.SetDlgItemText(IDC_REG_VALUE + pattern, u"");
        click(test, IDC_REG_READ + pattern);
        EXPECT_EQ(text(test, IDC_REG_VALUE + pattern), hex64(c.written));
    }
    EXPECT_TRUE(message_texts().empty());
}

TEST_F(CardTester, TextWithoutANumberIsNotWritten) {
    CRegTab& test = page(TEST);
    const int pattern = row_of(test, REG_TEST_PATTERN);
    // A known value that none of the texts below could produce, so any stray write would be
    // noticed, even one of zero.
    ASSERT_EQ(noexp_ORVSDI_WriteConf(frame().m_hGrabber, 0, REG_TEST_PATTERN, 0x1234), 0);
    for (const char16_t* typed : {u"", u"x12", u"-", u"  g"}) {
        test.SetDlgItemText(IDC_REG_VALUE + pattern, typed);
        click(test, IDC_REG_WRITE + pattern);
        EXPECT_EQ(card(REG_TEST_PATTERN), 0x1234u);
    }
    auto texts = message_texts();
    ASSERT_EQ(texts.size(), 4u);
    // The box quotes the text as typed and names the register's address; the test pattern register
    // is at offset 0.
    EXPECT_EQ(texts[1], u"ERROR!!! \"x12\" is not a number: nothing was written to address "
                        u"0x00000000");
}

TEST_F(CardTester, AudioRowsReadWindowOneAndReadAllLeavesTheUartByte) {
    // A frame moves the video window's DMA count away from the audio window's.
    poll();
    command(ID_GRAB_SEQUENCE);
    ASSERT_TRUE(show_next_frame());
    // Were the two counts equal, a row reading the wrong window would go unnoticed and the checks
    // below would prove nothing.
    ASSERT_NE(card(REG_DMA_COUNT1, 0), card(REG_DMA_COUNT1, 1));
    // A received byte the driver does not take (its interrupt masked) waits in the UART.
    board().write64(0, REG_IRQ_MASK, board().read64(0, REG_IRQ_MASK) & ~velm_bit(VELM_IRQ_UART_RX));
    const uint8_t byte = 0x5A;
    board().uart_peer_send({&byte, 1});

    // This read covers all pages and the one on the UART page follows below. Both have to pass
    // over the data register, since reading it would take the waiting byte.
    click(tester(), IDC_REG_READ_ALL);
    CRegTab& irq = page(INTERRUPTS);
    for (ULONGLONG offset : {REG_DMA_COUNT1, REG_DMA_COUNT2}) {
        for (BYTE window : {0, 1}) {
            int row = row_of(irq, offset, window);
            EXPECT_EQ(irq.WindowOf(irq.Row(row)), window);
            EXPECT_EQ(text(irq, IDC_REG_VALUE + row), hex64(card(offset, window)));
            // The counts can be read but not written, so their rows have no write button.
            EXPECT_EQ(irq.GetDlgItem(IDC_REG_WRITE + row), nullptr);
        }
    }
    CRegTab& uart = page(UART);
    const int data = row_of(uart, REG_UART_DATA);
    click(uart, IDC_REG_READ_ALL);
    click(uart, IDC_REG_READ + data);
    // The byte is still there for the row's own read, which shows that neither read-all took it.
    EXPECT_EQ(text(uart, IDC_REG_VALUE + data), hex64(byte));
    EXPECT_TRUE(message_texts().empty());
}

TEST_F(CardTester, ErrorBoxesNeverNestAndAFailedPollStopsPolling) {
    auto dialogs = ticking_dialogs();
    click(tester(), IDC_TESTER_POLL);
    ASSERT_TRUE(tester().IsPolling());
    // Access is taken away without the dialog being told, so its reads fail from here on while
    // polling is still on.
    ASSERT_EQ(noexp_ORVSDI_ReleaseTesterAccess(frame().m_hGrabber), ORVSDI_STATUS_OK);

    // Read all: one box per page; the ticks during the boxes read nothing.
    click(tester(), IDC_REG_READ_ALL);
    auto texts = message_texts();
    // A page gives up at its first failed read, so there is one box for a page and not one for
    // each row. If a tick had read during a box, there would be more.
    ASSERT_EQ(texts.size(), size_t(CCardTesterDlg::PAGE_COUNT));
    EXPECT_EQ(texts[0], u"ERROR!!! Can not read address 0x00000000");
    EXPECT_EQ(texts[1], u"ERROR!!! Can not read address 0x00000010");
    // A failed read that the user asked for does not end polling; a failed tick does, as the next
    // step shows.
    EXPECT_TRUE(tester().IsPolling());

    // The first failed tick: polling off before its one box, and no further ticks.
    ::SendMessageW(tester().m_hWnd, WM_TIMER, CCardTesterDlg::IDT_POLL, 0);
    EXPECT_EQ(message_texts().size(), size_t(CCardTesterDlg::PAGE_COUNT) + 1);
    EXPECT_FALSE(tester().IsPolling());
    EXPECT_FALSE(tester().IsDlgButtonChecked(IDC_TESTER_POLL));
    EXPECT_FALSE(timer_running());
    ::SendMessageW(tester().m_hWnd, WM_TIMER, CCardTesterDlg::IDT_POLL, 0);
    // A tick that arrives after polling has ended is ignored and adds no box.
    EXPECT_EQ(message_texts().size(), size_t(CCardTesterDlg::PAGE_COUNT) + 1);
    // Undoes the release above, so the test ends with the access that SetUp obtained.
    ASSERT_EQ(noexp_ORVSDI_GetTesterAccess(frame().m_hGrabber), ORVSDI_STATUS_OK);
}

TEST_F(CardTester, ClosingStopsPolling) {
    click(tester(), IDC_TESTER_POLL);
    ASSERT_TRUE(tester().IsPolling());
    tester().SendMessage(WM_CLOSE);
    // Closing also gives up tester access; a timer left running would then tick into failing
    // reads.
    EXPECT_FALSE(frame().m_bTesterAccess);
    EXPECT_FALSE(tester().IsPolling());
    EXPECT_FALSE(tester().IsDlgButtonChecked(IDC_TESTER_POLL));
    EXPECT_FALSE(timer_running());
    EXPECT_TRUE(message_texts().empty());
}

TEST_F(CardTester, I2cRoundTripAndFailures) {
    CRegTab& sdi = page(SDI_CHIP);
    sdi.SetDlgItemText(IDC_I2C_ADDRESS, u"0x10");
    // The I2C edits take decimal as well as hexadecimal; the read further down shows the same
    // value as four hexadecimal digits.
    sdi.SetDlgItemText(IDC_I2C_VALUE, u"4660"); // 0x1234
    click(sdi, IDC_I2C_WRITE);
    // Looks at the register on the board itself, so a write and a read that were wrong in the same
    // way could not cover for each other.
    EXPECT_EQ(board().receiver_register(0x10), 0x1234);
    sdi.SetDlgItemText(IDC_I2C_VALUE, u"");
    click(sdi, IDC_I2C_READ);
    EXPECT_EQ(text(sdi, IDC_I2C_VALUE), u"0x1234");
    EXPECT_TRUE(message_texts().empty());

    board().set_i2c_stuck(true);
    sdi.SetDlgItemText(IDC_I2C_VALUE, u"0x5678");
    click(sdi, IDC_I2C_READ);
    // A failed read leaves the edit as it was, so the write that follows sends 0x5678, the value
    // its error box names.
    EXPECT_EQ(text(sdi, IDC_I2C_VALUE), u"0x5678");
    click(sdi, IDC_I2C_WRITE);
    board().set_i2c_stuck(false);
    // The failed write has left the value of the first one in place.
    EXPECT_EQ(board().receiver_register(0x10), 0x1234);
    EXPECT_EQ(message_texts(), (std::vector<std::u16string>{
                                   u"ERROR!!! Can not read I2C address 0x0010",
                                   u"ERROR!!! Can not write value 0x5678 to I2C address 0x0010"}));
}

} // namespace
} // namespace velm::viewer::testing
