// CFileDialog: the open and save file dialogs, with filters written "Name|*.a;*.b|...||".
#pragma once

#include "velm/mfc/dialog.h"

#include <string>
#include <vector>

class VELM_API CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszDefExt is added, without its dot, to a chosen name that has no extension.
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr,
                         LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr, DWORD dwSize = 0,
                         BOOL bVistaStyle = TRUE);

    // IDOK with the chosen path, IDCANCEL when cancelled, 0 when the dialog failed
    // (CommDlgExtendedError tells why).
    INT_PTR DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;  // the name with its extension
    CString GetFileExt() const;   // without the dot
    CString GetFileTitle() const; // the name without its extension
    CString GetFolderPath() const;

    OPENFILENAMEW m_ofn{};

private:
    BOOL open_;
    std::u16string filter_;
    std::u16string default_extension_;
    std::vector<WCHAR> file_;
};
