// CPlayerCtrl: the player's companion ("Player Control"): the folder, its .jpg and .bmp files,
// the same six buttons as the player and the size choice. The folder is kept in the registry.
#pragma once

#include "player_resource.h"

#include <afxcmn.h>

class CPlayer;

class CPlayerCtrl : public CDialog {
public:
    enum { IDD = IDD_PLAYER_CTRL };

    // Creates the modeless dialog owned by the player, which gets its files and commands.
    BOOL Create(CPlayer* pPlayer);

    // Lists the folder's .jpg and .bmp files, selecting none.
    void FillList();
    // Sends the selected file to the player.
    void ShowSelected();

    CString GetFolder() const { return m_strFolder; }
    HWND GetToolTip() const { return m_ToolTip.m_hWnd; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnDestroy();
    afx_msg void OnBrowse();
    afx_msg void OnFolderChange();
    afx_msg void OnSelChange();
    afx_msg void OnButton(UINT nID);
    afx_msg void OnSizeMode(UINT nID);
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnPlayerStep(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void AddToolTips();

    CPlayer* m_pPlayer = nullptr;
    CString m_strFolder;
    CListBox m_List;
    CToolTipCtrl m_ToolTip;
    CString m_strToolTip; // the text a tool tip shows
};
