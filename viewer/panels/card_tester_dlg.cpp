// The register tester's window: its pages on the tab control, the read-all and polling buttons,
// and closing, which also ends polling.
#include "card_tester_dlg.h"

#include "tester/reg_pages.h"
#include "tester/tester_resource.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CCardTesterDlg, CFloatingDlg)

BEGIN_MESSAGE_MAP(CCardTesterDlg, CFloatingDlg)
ON_NOTIFY(TCN_SELCHANGE, IDC_TESTER_TAB, OnTabChange)
ON_BN_CLICKED(IDC_REG_READ_ALL, OnReadAll)
ON_BN_CLICKED(IDC_TESTER_POLL, OnPoll)
ON_WM_TIMER()
ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

constexpr UINT kPollMilliseconds = 500;
constexpr int kMargin = 7;    // pixels around the tab control
constexpr int kButtonGap = 6; // pixels between the tab control and the buttons

// Must stay in the same order as the pages built in CreatePages, since both are indexed by the
// same number.
constexpr LPCTSTR kTabNames[CCardTesterDlg::PAGE_COUNT] = {
    u"Test",      u"Framegrabber", u"SDI Chip", u"Pointer queue", u"Color Converter",
    u"Statistic", u"Interrupts",   u"Flash",    u"UART"};

} // namespace

// A count, not a flag, so scopes can nest: the tester is free again only when the last one ends.
// OnTimer skips its tick while the count is above zero. A null tester is accepted and ignored.
CCardTesterDlg::CBusy::CBusy(CCardTesterDlg* pTester) : m_pTester(pTester) {
    if (m_pTester)
        ++m_pTester->m_nBusy;
}

CCardTesterDlg::CBusy::~CBusy() {
    if (m_pTester)
        --m_pTester->m_nBusy;
}

CCardTesterDlg::CCardTesterDlg() : CFloatingDlg(IDD, FALSE, -1, PN_TESTER_VISIBILITY) {}

CCardTesterDlg::~CCardTesterDlg() = default;

// Attaches m_Tab to the real control. This happens inside the base OnInitDialog, which is why the
// pages are created after that call.
void CCardTesterDlg::DoDataExchange(CDataExchange* pDX) {
    CFloatingDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TESTER_TAB, m_Tab);
}

void CCardTesterDlg::CreatePages() {
    m_Pages = {std::make_unique<CRegTestTab>(this),       std::make_unique<CRegFgTab>(this),
               std::make_unique<CRegI2CTab>(this),        std::make_unique<CRegPtrQueueTab>(this),
               std::make_unique<CRegCSCTab>(this),        std::make_unique<CRegStatTab>(this),
               std::make_unique<CRegInterruptsTab>(this), std::make_unique<CRegFlashTab>(this),
               std::make_unique<CRegUartTab>(this)};
    for (int n = 0; n < PAGE_COUNT; ++n) {
        CRegTab* page = Page(n);
        page->Create(&m_Tab);
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(kTabNames[n]);
        // The tab item carries a plain pointer to its page, which ShowPage receives later; m_Pages
        // keeps ownership, so pages must not be replaced while their tabs exist.
        item.lParam = reinterpret_cast<LPARAM>(page);
        m_Tab.InsertItem(n, &item);
    }
}

BOOL CCardTesterDlg::OnInitDialog() {
    CFloatingDlg::OnInitDialog();
    // The pages need windows before LayOut can measure them, and they are placed before the first
    // one is shown.
    CreatePages();
    LayOut();
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    // GetCurSel gives -1 when nothing is selected; max turns that into the first tab.
    if (m_Tab.SendMessage(TCM_GETITEMW, WPARAM(std::max(m_Tab.GetCurSel(), 0)),
                          reinterpret_cast<LPARAM>(&item)))
        ShowPage(reinterpret_cast<CRegTab*>(item.lParam));
    return TRUE;
}

// The tab control holds the largest page; the buttons go below it and the window fits both.
void CCardTesterDlg::LayOut() {
    CSize page(0, 0);
    for (const auto& p : m_Pages) {
        CRect r;
        p->GetWindowRect(&r);
        page.cx = std::max(page.cx, r.Width());
        page.cy = std::max(page.cy, r.Height());
    }
    // AdjustRect with TRUE grows the page area to the whole control, so left and top turn
    // negative. If 300 x 200 became (-4, -24, 304, 204), the shift by (11, 31) would give (7, 7,
    // 315, 235), with the corner at the margin.
    CRect tab(0, 0, page.cx, page.cy);
    m_Tab.AdjustRect(TRUE, &tab);
    tab.OffsetRect(kMargin - tab.left, kMargin - tab.top);
    m_Tab.MoveWindow(&tab);

    // The pages are children of the tab control, so their position is computed from its own
    // corner, not the dialog's.
    CRect display(0, 0, tab.Width(), tab.Height());
    m_Tab.AdjustRect(FALSE, &display);
    for (const auto& p : m_Pages)
        p->SetWindowPos(nullptr, display.left, display.top, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    int right = tab.right;
    int top = tab.bottom + kButtonGap;
    int bottom = top;
    // Buttons are placed from right to left, so polling ends up outermost. With right at 315 and a
    // width of 75 it starts at 240, and the next button ends at 234.
    for (int id : {IDC_TESTER_POLL, IDC_REG_READ_ALL}) {
        CWnd* button = GetDlgItem(id);
        CRect r;
        button->GetWindowRect(&r);
        button->MoveWindow(right - r.Width(), top, r.Width(), r.Height());
        right -= r.Width() + kButtonGap;
        bottom = std::max(bottom, top + r.Height());
    }

    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // Window size minus client size is the frame and caption, added so that the client area itself
    // fits the contents.
    SetWindowPos(nullptr, 0, 0, tab.right + kMargin + window.Width() - client.Width(),
                 bottom + kMargin + window.Height() - client.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Hides the old page before showing the new one, so at most one is visible; null just hides the
// current page.
void CCardTesterDlg::ShowPage(CRegTab* pPage) {
    if (m_pShownPage)
        m_pShownPage->ShowWindow(SW_HIDE);
    m_pShownPage = pPage;
    if (m_pShownPage)
        m_pShownPage->ShowWindow(SW_SHOW);
}

void CCardTesterDlg::OnTabChange(NMHDR*, LRESULT* pResult) {
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (m_Tab.SendMessage(TCM_GETITEMW, WPARAM(m_Tab.GetCurSel()), reinterpret_cast<LPARAM>(&item)))
        ShowPage(reinterpret_cast<CRegTab*>(item.lParam));
    *pResult = 0;
}

void CCardTesterDlg::ReadAllPages() {
    for (const auto& page : m_Pages) {
        // When a register error during a poll tick has stopped polling, the remaining pages are
        // skipped. A manual read is not a tick and goes through every page.
        if (m_bPollTick && !m_bPolling)
            break;
        page->ReadAll();
    }
}

void CCardTesterDlg::OnReadAll() {
    // Keeps a timer tick that arrives during this read from starting a second pass inside it.
    CBusy busy(this);
    ReadAllPages();
}

void CCardTesterDlg::OnPoll() {
    if (IsDlgButtonChecked(IDC_TESTER_POLL)) {
        m_bPolling = TRUE;
        SetTimer(IDT_POLL, kPollMilliseconds);
    } else {
        StopPolling();
    }
}

// KillTimer does not remove a tick already in the queue, so m_bPolling is cleared too and OnTimer
// checks it. CheckDlgButton sends no click, so OnPoll is not entered again.
void CCardTesterDlg::StopPolling() {
    KillTimer(IDT_POLL);
    m_bPolling = FALSE;
    CheckDlgButton(IDC_TESTER_POLL, BST_UNCHECKED);
}

void CCardTesterDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != IDT_POLL) {
        Default();
        return;
    }
    if (m_nBusy || !m_bPolling)
        return;
    CBusy busy(this);
    // Marks the pass as a poll, so that OnRegisterError can tell its errors from those of a manual
    // read.
    m_bPollTick = TRUE;
    ReadAllPages();
    m_bPollTick = FALSE;
}

// Only an error during a poll tick ends polling, which keeps the same failure from coming back
// every 500 ms; errors at other times leave polling as it is.
void CCardTesterDlg::OnRegisterError() {
    if (m_bPollTick)
        StopPolling();
}

void CCardTesterDlg::OnClose() {
    // Works whether or not polling is on, and comes before the base class handles the close.
    StopPolling();
    CFloatingDlg::OnClose();
}
