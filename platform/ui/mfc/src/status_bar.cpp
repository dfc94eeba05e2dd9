// CStatusBar: panes laid out left to right (a stretching pane takes the slack), drawn with GDI.
// Without a stretching pane the panes stand at the right and the bar's message text left of them.
#include "velm/mfc/status_bar.h"

#include "afxres.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_MESSAGE(WM_GETTEXT, OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
END_MESSAGE_MAP()

namespace {

// Used both for the window's first size and for the height reported to the frame's layout.
constexpr int kHeight = 20;
constexpr int kGap = 2;     // between panes
constexpr int kPadding = 6; // inside a pane, both sides together

// The width of text in the DCs' default font.
int text_width(const CString& text) {
    // The pane widths set in SetIndicators rest on this measure, so the font and size must stay in
    // step with what the DC draws.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return QFontMetrics(font).horizontalAdvance(QString::fromUtf16(text.GetString()));
}

// The text of string id, empty when the program has none.
CString string_of(UINT id) {
    CString text;
    if (id != ID_SEPARATOR)
        text.LoadString(id);
    return text;
}

// Updates one pane from update-UI handlers.
class CStatusCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        // This cast, like those below, holds because OnUpdateCmdUI puts the status bar in m_pOther
        // before any handler runs.
        auto* bar = static_cast<CStatusBar*>(m_pOther);
        // The bit is cleared first and added back only when needed, which leaves the pane's other
        // style bits as they were.
        UINT style = bar->GetPaneStyle(int(m_nIndex)) & ~UINT(SBPS_DISABLED);
        bar->SetPaneStyle(int(m_nIndex), bOn ? style : style | SBPS_DISABLED);
    }
    void SetCheck(int nCheck) override {
        auto* bar = static_cast<CStatusBar*>(m_pOther);
        UINT style = bar->GetPaneStyle(int(m_nIndex)) & ~UINT(SBPS_POPOUT);
        bar->SetPaneStyle(int(m_nIndex), nCheck ? style | SBPS_POPOUT : style);
    }
    void SetText(LPCTSTR lpszText) override {
        static_cast<CStatusBar*>(m_pOther)->SetPaneText(int(m_nIndex), lpszText);
    }
};

} // namespace

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // The alignment bits are remembered here, while the window itself is created without them or
    // the border bits.
    m_dwStyle = dwStyle & CBRS_ALIGN_ANY;
    DWORD style = (dwStyle & ~DWORD(CBRS_ALIGN_ANY | CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM |
                                    CBRS_BORDER_LEFT | CBRS_BORDER_RIGHT)) |
                  WS_CHILD;
    if (!CWnd::Create(nullptr, nullptr, style, CRect(0, 0, 0, kHeight), pParentWnd, nID))
        return FALSE;
    if (CFrameWnd* frame = GetParentFrame()) {
        // The frame has to make room for the new bar.
        frame->RecalcLayout();
        // The frame's first idle text finds no bar when a message loop (a message box) ran in
        // the frame's creation before the bar was made.
        if (frame->GetMessageBar() == this)
            frame->PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    }
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    // The old panes go before the new ones are checked, so a FALSE return leaves the panes that
    // came before the failing one.
    panes_.clear();
    for (int i = 0; i < nIDCount; ++i) {
        UINT id = lpIDArray[i];
        CString text = string_of(id);
        if (id != ID_SEPARATOR && text.IsEmpty())
            return FALSE; // every pane but a separator needs its string
        // A separator becomes a borderless stretching pane of width 0, whose real width comes from
        // slack() at layout time.
        UINT style = id == ID_SEPARATOR ? UINT(SBPS_NOBORDERS | SBPS_STRETCH) : SBPS_NORMAL;
        panes_.push_back({id, style, id == ID_SEPARATOR ? 0 : text_width(text), text});
    }
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
    if (nIndex < 0 || size_t(nIndex) >= panes_.size())
        return FALSE;
    CString text(lpszNewText);
    // Unchanged text returns early, so handlers that set the same text again cause no repaint.
    if (panes_[size_t(nIndex)].text == text)
        return TRUE;
    panes_[size_t(nIndex)].text = text;
    // Repainting this one pane is enough, because a pane's width does not depend on its current
    // text.
    if (bUpdate && m_hWnd) {
        CRect rect;
        GetItemRect(nIndex, rect);
        InvalidateRect(rect);
    }
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const {
    return nIndex >= 0 && size_t(nIndex) < panes_.size() ? panes_[size_t(nIndex)].text : CString();
}

// Returns the first match or -1. Searching for ID_SEPARATOR is how the other methods find the pane
// that shows the message.
int CStatusBar::CommandToIndex(UINT nIDFind) const {
    for (size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i].id == nIDFind)
            return int(i);
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && size_t(nIndex) < panes_.size() ? panes_[size_t(nIndex)].id : 0;
}

bool CStatusBar::stretches() const {
    return std::any_of(panes_.begin(), panes_.end(),
                       [](const Pane& pane) { return (pane.style & SBPS_STRETCH) != 0; });
}

// The width left once every fixed pane has its padding and gap, never below 0. In a client 400
// wide, panes of 50 and 30 take 58 + 38 = 96, and one more gap leaves 302.
int CStatusBar::slack() const {
    CRect client;
    if (m_hWnd)
        GetClientRect(client);
    int fixed = 0;
    for (const auto& pane : panes_)
        if (!(pane.style & SBPS_STRETCH))
            fixed += pane.width + kPadding + kGap;
    return std::max(0, client.Width() - fixed - kGap);
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    *lpRect = RECT{};
    if (nIndex < 0 || size_t(nIndex) >= panes_.size())
        return;
    CRect client;
    if (m_hWnd)
        GetClientRect(client);
    const int left_over = slack();
    // Without a stretching pane the slack goes in front. In the 400-wide example the panes start
    // at 2 + 302 = 304 and cover 304 to 360 and 362 to 398, which leaves one gap at the right
    // edge.
    int x = kGap + (stretches() ? 0 : left_over);
    for (size_t i = 0; i < panes_.size(); ++i) {
        const auto& pane = panes_[i];
        int width = (pane.style & SBPS_STRETCH) ? left_over : pane.width + kPadding;
        if (int(i) == nIndex) {
            *lpRect = RECT{x, 2, x + width, client.bottom - 1};
            return;
        }
        x += width + kGap;
    }
}

// The room left of right-aligned panes. With a slack of 302 it runs from 2 to 302, one gap short
// of the first pane at 304.
CRect CStatusBar::message_rect() const {
    CRect client;
    if (m_hWnd)
        GetClientRect(client);
    return CRect(kGap, 2, kGap + std::max(0, slack() - kGap), client.bottom - 1);
}

// The message lives in one of two places: the first separator pane when there is one, otherwise
// message_. OnSetText chooses in the same way, so both must change together.
CString CStatusBar::message() const {
    int index = CommandToIndex(ID_SEPARATOR);
    return index < 0 ? message_ : GetPaneText(index);
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    if (nIndex < 0 || size_t(nIndex) >= panes_.size())
        return;
    panes_[size_t(nIndex)].id = nID;
    panes_[size_t(nIndex)].style = nStyle;
    panes_[size_t(nIndex)].width = cxWidth;
    // A new width or stretch style can move the other panes too, so the whole bar is repainted.
    if (m_hWnd)
        Invalidate();
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    // The outputs are cleared first, so an index out of range gives zeros.
    nID = nStyle = 0;
    cxWidth = 0;
    if (nIndex < 0 || size_t(nIndex) >= panes_.size())
        return;
    nID = panes_[size_t(nIndex)].id;
    nStyle = panes_[size_t(nIndex)].style;
    cxWidth = panes_[size_t(nIndex)].width;
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
    return nIndex >= 0 && size_t(nIndex) < panes_.size() ? panes_[size_t(nIndex)].style : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
    // Returning early on an equal style keeps repeated command updates from repainting the bar.
    if (nIndex < 0 || size_t(nIndex) >= panes_.size() || panes_[size_t(nIndex)].style == nStyle)
        return;
    panes_[size_t(nIndex)].style = nStyle;
    if (m_hWnd)
        Invalidate();
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
    CString text(reinterpret_cast<LPCTSTR>(lParam));
    int index = CommandToIndex(ID_SEPARATOR);
    if (index >= 0)
        return SetPaneText(index, text);
    if (message_ != text) {
        message_ = text;
        // Only the message area is repainted; the panes stand clear of it.
        if (m_hWnd)
            InvalidateRect(message_rect());
    }
    return TRUE;
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
    auto* buffer = reinterpret_cast<LPTSTR>(lParam);
    if (!wParam || !buffer)
        return 0;
    CString text = message();
    // wParam counts the buffer with its terminator. For a size of 5 and the text "Ready!", min(6,
    // 4) copies "Read", adds the zero and returns 4.
    int count = std::min(text.GetLength(), int(wParam) - 1);
    std::copy_n(text.GetString(), count, buffer);
    buffer[count] = 0;
    return count;
}

// The length leaves out the terminator, so a caller sizing a buffer for WM_GETTEXT must add one.
LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) {
    return message().GetLength();
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL) {
    return {0, kHeight};
}

// Panes without an update handler keep their state: they show text, not commands.
void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
    CStatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = UINT(panes_.size());
    for (size_t i = 0; i < panes_.size(); ++i) {
        state.m_nIndex = UINT(i);
        state.m_nID = panes_[i].id;
        // Separators hold the message text and stand for no command, so no handler is asked about
        // them.
        if (state.m_nID != ID_SEPARATOR)
            state.DoUpdate(pTarget, FALSE);
    }
}

void CStatusBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(client);
    // The background goes down first, as the text is then drawn transparently over it.
    dc.FillSolidRect(client, RGB(240, 240, 240));
    dc.SetBkMode(TRANSPARENT);
    CPen shadow(PS_SOLID, 0, RGB(160, 160, 160));
    CPen* old_pen = dc.SelectObject(&shadow);
    for (size_t i = 0; i < panes_.size(); ++i) {
        CRect rect;
        GetItemRect(int(i), rect);
        const auto& pane = panes_[i];
        if (!(pane.style & SBPS_NOBORDERS)) {
            // Draws the left edge upwards and then the top edge, giving the pane a sunken look.
            dc.MoveTo(rect.left, rect.bottom - 1);
            dc.LineTo(rect.left, rect.top);
            dc.LineTo(rect.right, rect.top);
        }
        dc.SetTextColor((pane.style & SBPS_DISABLED) ? RGB(160, 160, 160) : RGB(0, 0, 0));
        dc.TextOut(rect.left + kPadding / 2, rect.top + 1, pane.text);
    }
    // With a separator pane the message was already drawn as that pane's text in the loop above.
    if (CommandToIndex(ID_SEPARATOR) < 0 && !message_.IsEmpty()) {
        CRect rect = message_rect();
        rect.left += kPadding / 2;
        rect.top += 1;
        dc.SetTextColor(RGB(0, 0, 0));
        ::DrawTextW(dc, message_.GetString(), message_.GetLength(), rect,
                    DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The shadow pen must be out of the DC before its destructor deletes the handle at the end of
    // this method.
    dc.SelectObject(old_pen);
}
