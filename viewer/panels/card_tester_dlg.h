// CCardTesterDlg: the register tester panel, always hidden at start. Nine register pages on a
// tab control, a read-all of every page and polling by a 500 ms timer. Showing or closing it
// asks the main window to take or release the tester access.
#pragma once

#include "floating_dlg.h"
#include "tester/reg_tab.h"
#include "tester/tester_host.h"

#include <afxcmn.h>

#include <array>
#include <memory>

class CCardTesterDlg : public CFloatingDlg {
    DECLARE_DYNAMIC(CCardTesterDlg)
public:
    CCardTesterDlg();
    ~CCardTesterDlg() override;

    UINT GetID() const override { return IDD; }

    enum { IDD = IDD_CARD_TESTER };
    enum { PAGE_COUNT = 9 };
    enum : UINT_PTR { IDT_POLL = 1 };

    // Marks a register operation in progress: the poll timer does nothing meanwhile (an error
    // box's message loop would run it inside the operation).
    class CBusy {
    public:
        explicit CBusy(CCardTesterDlg* pTester);
        ~CBusy();
        CBusy(const CBusy&) = delete;
        CBusy& operator=(const CBusy&) = delete;

    private:
        CCardTesterDlg* m_pTester;
    };

    // A page's register access failed and its box comes next: a failing poll stops polling.
    void OnRegisterError();
    BOOL IsPolling() const { return m_bPolling; }
    CRegTab* Page(int nIndex) const { return m_Pages[size_t(nIndex)].get(); }

    CTabCtrl m_Tab;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnReadAll();
    afx_msg void OnPoll();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    void CreatePages();
    void LayOut();
    void ShowPage(CRegTab* pPage);
    void StopPolling();
    void ReadAllPages();

    std::array<std::unique_ptr<CRegTab>, PAGE_COUNT> m_Pages;
    CRegTab* m_pShownPage = nullptr;
    BOOL m_bPolling = FALSE;
    BOOL m_bPollTick = FALSE;
    int m_nBusy = 0;
};
