// CHexDumpDlg: the "Hex dump" panel. A grid in virtual mode shows the raw component values of the
// current frame's pixels, one cell per pixel in the pixel's own colour, with a tooltip in
// hexadecimal and decimal. The live view owns it and scrolls it to a selection; the panel keeps
// the view's selection on the cells its grid shows.
#pragma once

#include "panels/hex_dump/hex_dump_resource.h"

#include <afxwin.h>

#include "velm/mfc/grid_ctrl.h"

class CChildView;

class CHexDumpDlg : public CDialog {
    DECLARE_DYNAMIC(CHexDumpDlg)
public:
    explicit CHexDumpDlg(CChildView* pView);

    // Fills one cell's display information; always true.
    virtual BOOL GetCellInfo(GV_DISPINFO* pDispInfo);
    // Scrolls the grid so that this data cell is the top-left visible one.
    void ScrollToCell(int nCol, int nRow);
    // Sizes the cells for the three-line texts, then frames the visible cells in the view.
    void AutoSizeCells();
    // The view's selection set to the grid's visible data cells, unless the view positions.
    void UpdateViewSelection();
    CGridCtrl& Grid() { return m_Grid; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    enum { IDD = IDD_HEX_DUMP };

protected:
    static BOOL CALLBACK GridCallback(GV_DISPINFO* pDispInfo, LPARAM lParam);
    void OnCancel() override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnGridEndScroll(NMHDR* pNotify, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    CChildView* m_pView;
    CGridCtrl m_Grid;
};
