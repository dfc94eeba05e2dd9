// CToolBar: buttons laid out left to right, drawn with GDI from an image strip; a button
// pressed and released over itself sends its command.
#include "velm/mfc/tool_bar.h"

#include "afxres.h"
#include "commctrl.h"

#include <utility>

// Keeps a row of buttons as ids, styles and image numbers, and derives painting, hit testing and
// tooltip areas from the same rectangles in GetItemRect. Loading or setting buttons rebuilds the
// list and then the tooltip tools. Mouse handlers turn a point into an index, track the hovered
// and pressed buttons, and send the command to the parent frame on release. Update-UI handlers
// change button styles through SetButtonStyle, which repaints just the button that changed.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

namespace {

constexpr int kBorder = 3;    // around the row of buttons
constexpr int kSeparator = 8; // width of a gap

// Updates one button from update-UI handlers.
class CToolCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        auto* bar = static_cast<CToolBar*>(m_pOther);
        // Only the disabled bit is replaced; the pressed and checked bits survive an update.
        UINT style = bar->GetButtonStyle(int(m_nIndex)) & ~UINT(TBBS_DISABLED);
        bar->SetButtonStyle(int(m_nIndex), bOn ? style : style | TBBS_DISABLED);
    }
    // Any nonzero value shows as checked. Unchecking removes TBBS_CHECKED but leaves TBBS_CHECKBOX
    // in place.
    void SetCheck(int nCheck) override {
        auto* bar = static_cast<CToolBar*>(m_pOther);
        UINT style = bar->GetButtonStyle(int(m_nIndex)) & ~UINT(TBBS_CHECKED);
        bar->SetButtonStyle(int(m_nIndex), nCheck ? style | TBBS_CHECKED | TBBS_CHECKBOX : style);
    }
    void SetText(LPCTSTR) override {}
};

} // namespace

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, CRect, UINT nID) {
    // Only these bar bits are remembered; the mouse handlers later test the tooltip and fly-by
    // bits in m_dwStyle.
    m_dwStyle =
        dwStyle & (CBRS_ALIGN_ANY | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC | CBRS_GRIPPER);
    DWORD style = (dwStyle & (WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) | WS_CHILD;
    // The bar starts with no width and the height of one button row; the frame's layout at the end
    // gives it its place.
    if (!CWnd::Create(nullptr, nullptr, style, CRect(0, 0, 0, CalcFixedLayout(TRUE, TRUE).cy),
                      pParentWnd, nID))
        return FALSE;
    tips_ = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                              m_hWnd, nullptr, nullptr, nullptr);
    tips_active_ = m_dwStyle & CBRS_TOOLTIPS;
    ::SendMessageW(tips_, TTM_ACTIVATE, tips_active_, 0);
    // Buttons set before the window existed could not be registered, because UpdateTools returns
    // early without a tooltip window.
    UpdateTools();
    if (CFrameWnd* frame = GetParentFrame())
        frame->RecalcLayout();
    return TRUE;
}

BOOL CToolBar::LoadToolBar(LPCTSTR lpszResourceName) {
    // Version 1, image width and height, count, then one id per button (0 for a gap).
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC info = ::FindResourceW(module, lpszResourceName, RT_TOOLBAR);
    const auto* words =
        info ? static_cast<const WORD*>(::LockResource(::LoadResource(module, info))) : nullptr;
    DWORD size = info ? ::SizeofResource(module, info) : 0;
    // The order matters: the four-word header must fit before words[3] is read as the count. With
    // 5 ids the resource needs (4 + 5) * 2 = 18 bytes.
    if (!words || size < 4 * sizeof(WORD) || words[0] != 1 ||
        size < (4 + size_t(words[3])) * sizeof(WORD))
        return FALSE;
    HBITMAP strip = ::LoadBitmapW(module, lpszResourceName);
    if (!strip)
        return FALSE;
    std::vector<UINT> ids(words + 4, words + 4 + words[3]);
    SIZE image{words[1], words[2]};
    // The previous strip is deleted before loaded_ takes over the new one, so the bar holds one
    // loaded bitmap at a time.
    loaded_.DeleteObject();
    loaded_.Attach(strip);
    SetBitmap(strip);
    // Each button is 7 pixels larger than its image both ways: a 16 by 15 image gives a 23 by 22
    // button.
    SetSizes(SIZE{image.cx + 7, image.cy + 7}, image);
    return SetButtons(ids.data(), int(ids.size()));
}

// Gaps take no picture, so the image number advances only on real buttons: button, gap, button get
// images 0, -1 and 1. A null array makes nIDCount gaps.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    buttons_.clear();
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        UINT id = lpIDArray ? lpIDArray[i] : ID_SEPARATOR;
        if (id == ID_SEPARATOR)
            buttons_.push_back({id, TBBS_SEPARATOR, -1});
        else
            buttons_.push_back({id, TBBS_BUTTON, image++});
    }
    // Both are indexes into the old list and mean nothing in the new one.
    hovered_ = pressed_ = -1;
    UpdateTools();
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
    button_ = sizeButton;
    image_ = sizeImage;
    UpdateTools();
    if (m_hWnd)
        Invalidate();
}

// Tools are named by their command, as the frame's OnToolTipText reads them.
void CToolBar::UpdateTools() {
    if (!tips_ || !::IsWindow(tips_))
        return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = m_hWnd;
    // A tool is identified by window and id, so the ids added last time are kept in tools_ to
    // remove them even after buttons_ has changed. The exchange leaves tools_ empty for the loop
    // below.
    for (UINT id : std::exchange(tools_, {})) {
        tool.uId = id;
        ::SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].style & TBBS_SEPARATOR)
            continue;
        tool = TOOLINFOW{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = m_hWnd;
        tool.uId = buttons_[i].id;
        GetItemRect(int(i), &tool.rect);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        tools_.push_back(buttons_[i].id);
    }
}

// Gaps are skipped because they all share one id. Returns -1 if no button has the command.
int CToolBar::CommandToIndex(UINT nIDFind) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].id == nIDFind && !(buttons_[i].style & TBBS_SEPARATOR))
            return int(i);
    return -1;
}

UINT CToolBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && size_t(nIndex) < buttons_.size() ? buttons_[size_t(nIndex)].id : 0;
}

// Adds up the widths to the left. With 23-pixel buttons, button, gap, button span 3 to 26, 26 to
// 34 and 34 to 57. An index out of range leaves the rectangle empty.
void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    *lpRect = RECT{};
    int x = kBorder;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        int width = (buttons_[i].style & TBBS_SEPARATOR) ? kSeparator : int(button_.cx);
        if (int(i) == nIndex) {
            *lpRect = RECT{x, kBorder, x + width, kBorder + int(button_.cy)};
            return;
        }
        x += width;
    }
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
    return nIndex >= 0 && size_t(nIndex) < buttons_.size() ? buttons_[size_t(nIndex)].style : 0;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    // An unchanged style returns early, so repeated update-UI passes do not make the bar repaint.
    if (nIndex < 0 || size_t(nIndex) >= buttons_.size() || buttons_[size_t(nIndex)].style == nStyle)
        return;
    buttons_[size_t(nIndex)].style = nStyle;
    if (m_hWnd) {
        CRect rect;
        GetItemRect(nIndex, rect);
        InvalidateRect(rect);
    }
}

// The width is reported as 0 and both arguments are ignored. A 22-pixel button gives a height of
// 22 + 2 * 3 = 28.
CSize CToolBar::CalcFixedLayout(BOOL, BOOL) {
    return {0, int(button_.cy) + 2 * kBorder};
}

// One state object serves all buttons in turn; its index tells CToolCmdUI which button to change.
void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = UINT(buttons_.size());
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].style & TBBS_SEPARATOR)
            continue;
        state.m_nIndex = UINT(i);
        state.m_nID = buttons_[i].id;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

int CToolBar::HitTest(CPoint point) const {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        CRect rect;
        GetItemRect(int(i), rect);
        // PtInRect leaves out the right and bottom edges, so a point between two adjoining buttons
        // belongs to just one.
        if (rect.PtInRect(point) && !(buttons_[i].style & TBBS_SEPARATOR))
            return int(i);
    }
    return -1;
}

// A negative index brings back the idle message; any other must be a valid button index.
void CToolBar::SetStatusText(int index) {
    CFrameWnd* frame = GetParentFrame();
    if (!frame)
        return;
    UINT id = index >= 0 ? buttons_[size_t(index)].id : UINT(AFX_IDS_IDLEMESSAGE);
    frame->SendMessage(WM_SETMESSAGESTRING, id);
}

void CToolBar::OnMouseMove(UINT, CPoint point) {
    bool tips = m_dwStyle & CBRS_TOOLTIPS; // SetBarStyle may have changed it
    if (tips_ && tips != tips_active_) {
        tips_active_ = tips;
        ::SendMessageW(tips_, TTM_ACTIVATE, tips, 0);
    }
    if (!(m_dwStyle & CBRS_FLYBY))
        return;
    int hit = HitTest(point);
    if (!tracking_) {
        // Windows sends one WM_MOUSELEAVE per request, so OnMouseLeave clears tracking_ and the
        // next move asks again.
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, 0};
        tracking_ = ::TrackMouseEvent(&track);
    }
    if (hit != hovered_) {
        hovered_ = hit;
        SetStatusText(hit);
    }
}

void CToolBar::OnMouseLeave() {
    tracking_ = false;
    if (hovered_ >= 0) {
        hovered_ = -1;
        SetStatusText(-1);
    }
}

void CToolBar::OnLButtonDown(UINT, CPoint point) {
    int hit = HitTest(point);
    if (hit < 0 || (buttons_[size_t(hit)].style & TBBS_DISABLED))
        return;
    // Without fly-by the help text shows while the button is held; with it, hovering has already
    // set the text.
    if (!(m_dwStyle & CBRS_FLYBY))
        SetStatusText(hit);
    pressed_ = hit;
    SetButtonStyle(hit, buttons_[size_t(hit)].style | TBBS_PRESSED);
    // Capture brings the release here even if the mouse has left the bar by then.
    SetCapture();
}

void CToolBar::OnLButtonUp(UINT, CPoint point) {
    if (pressed_ < 0)
        return;
    // The press ends here whatever follows, so a release without a matching press does nothing.
    int pressed = std::exchange(pressed_, -1);
    ::ReleaseCapture();
    if (!(m_dwStyle & CBRS_FLYBY))
        SetStatusText(-1);
    SetButtonStyle(pressed, buttons_[size_t(pressed)].style & ~UINT(TBBS_PRESSED));
    // Releasing anywhere else cancels the click, after the button has been drawn raised again.
    if (HitTest(point) != pressed)
        return;
    // The button may have been disabled meanwhile by update-UI.
    if (buttons_[size_t(pressed)].style & TBBS_DISABLED)
        return;
    if (CWnd* owner = GetParentFrame())
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(buttons_[size_t(pressed)].id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(m_hWnd));
}

void CToolBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(client);
    dc.FillSolidRect(client, RGB(240, 240, 240));
    CDC images;
    HGDIOBJ old_image = nullptr;
    // old_image stays null if there is no strip or no memory DC, and the loop then draws no
    // images.
    if (m_hbmImageWell && images.CreateCompatibleDC(&dc))
        old_image = images.SelectObject(m_hbmImageWell);
    CPen light(PS_SOLID, 0, RGB(255, 255, 255)), dark(PS_SOLID, 0, RGB(128, 128, 128));
    CPen* old_pen = dc.SelectObject(&light);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const auto& button = buttons_[i];
        if (button.style & TBBS_SEPARATOR)
            continue;
        CRect rect;
        GetItemRect(int(i), rect);
        bool sunken = button.style & (TBBS_CHECKED | TBBS_PRESSED);
        if (sunken) {
            dc.SelectObject(&dark);
            dc.MoveTo(rect.left, rect.bottom - 1);
            dc.LineTo(rect.left, rect.top);
            dc.LineTo(rect.right, rect.top);
        }
        if (old_image) {
            // Centres the image and shifts it one pixel when sunken: a 16-pixel image in a
            // 23-pixel button starts at 3, or 4 when pressed.
            int x = rect.left + (rect.Width() - int(image_.cx)) / 2 + (sunken ? 1 : 0);
            int y = rect.top + (rect.Height() - int(image_.cy)) / 2 + (sunken ? 1 : 0);
            // The strip holds the images side by side, so image 2 of width 16 is copied from x =
            // 32.
            dc.BitBlt(x, y, image_.cx, image_.cy, &images, button.image * int(image_.cx), 0,
                      SRCCOPY);
        }
        if (button.style & TBBS_DISABLED) {
            CBrush grey(RGB(240, 240, 240));
            CRect inner(rect);
            // The margin keeps the sunken edge visible.
            inner.DeflateRect(2, 2);
            dc.FillRect(inner, &grey); // a disabled button shows empty
        }
    }
    // The old objects go back before the pens and the memory DC are destroyed, since GDI objects
    // must not be deleted while selected.
    dc.SelectObject(old_pen);
    if (old_image)
        images.SelectObject(old_image);
}
