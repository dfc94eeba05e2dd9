// CPlayer: the still-image player ("Player Dialog"): the picture, a row of six buttons and the
// automatic stepping through the file list of its companion CPlayerCtrl, which it creates.
#pragma once

#include "player_ctrl.h"
#include "player_resource.h"
#include "player_view.h"

#include <ijl.h>

#include <memory>

class CPlayer : public CDialog {
public:
    // imageSize: the picture area until a picture sets it.
    explicit CPlayer(CSize imageSize);
    ~CPlayer() override;

    enum { IDD = IDD_PLAYER };

    // Creates the modeless dialog owned by pParent.
    BOOL Create(CWnd* pParent);

    // IDC_PLAYER_FULL, _HALF or _QUARTER: the picture at its size, half or quarter.
    void SetSizeMode(UINT nMode);
    // The picture area's client size; the buttons are laid out below it.
    void SetImageSize(int nWidth, int nHeight);
    // Each replaces the picture and returns TRUE, or shows why not and keeps it.
    BOOL LoadBitmapFile(LPCTSTR lpszPath);
    BOOL LoadJpegFile(LPCTSTR lpszPath);

    CSize GetImageSize() const { return m_ImageSize; }
    UINT GetSizeMode() const { return m_nSizeMode; }
    // The button that runs (rewind, play, fast forward), or IDC_PLAYER_STOP.
    UINT GetCurrentButton() const { return m_nButton; }
    // The picture's size in pixels; empty without a picture.
    CSize GetPictureSize() const { return m_PictureSize; }
    HBITMAP GetPicture() const { return static_cast<HBITMAP>(m_Picture.GetSafeHandle()); }
    CPlayerCtrl* GetControl() const { return m_pCtrl.get(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnClose();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnPlayerFile(WPARAM wParam, LPARAM lParam);
    afx_msg void OnStop();
    afx_msg void OnStepBack();
    afx_msg void OnStepForward();
    afx_msg void OnRewind();
    afx_msg void OnPlay();
    afx_msg void OnFastForward();
    DECLARE_MESSAGE_MAP()

private:
    // Reads the button's check, stops, then runs timer nTimer every nElapse ms when it was
    // checked.
    void Run(UINT nButton, UINT_PTR nTimer, UINT nElapse);
    void SetCheck(UINT nButton, int nCheck);
    void LayOutButtons(const CRect& picture);
    // Replaces the picture by a bitmap made from the DIB; FALSE keeps the current one.
    BOOL ReplacePicture(const BITMAPINFO* pInfo, const void* pBits);
    void ShowFileError(UINT nID, LPCTSTR lpszPath);

    CPlayerView m_View;
    std::unique_ptr<CPlayerCtrl> m_pCtrl;
    CBitmap m_Picture;
    CSize m_PictureSize;
    JPEG_CORE_PROPERTIES m_Jpeg{};
    UINT m_nButton = IDC_PLAYER_STOP;
    // Set while a timer's step runs: a file's error box pumps messages, and the ticks it lets
    // through must not step again and stack more boxes.
    bool m_bStepping = false;
    CSize m_ImageSize;
    UINT m_nSizeMode = IDC_PLAYER_FULL;
};
