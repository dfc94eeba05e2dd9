// CFileDialog over GetOpenFileNameW and GetSaveFileNameW.
#include "velm/mfc/file_dialog.h"

#include "owner.h"

#include <algorithm>

// Shows the system open or save dialog and takes the chosen path apart. The constructor fills
// m_ofn with pointers into the object's own strings, so these must keep their storage as long as
// m_ofn is used. DoModal lets the system write the path and its offsets there, and the getters cut
// the parts out by those offsets.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

namespace {

constexpr size_t kMaxPath = 4096;

// "A|*.a|B|*.b||" as the list of NUL-terminated strings the file dialogs read.
std::u16string filter_list(LPCTSTR filter) {
    std::u16string list = filter ? filter : u"";
    std::replace(list.begin(), list.end(), u'|', u'\0');
    // The two added NULs end the list properly even when the filter lacks its final bars.
    list.append(2, u'\0');
    return list;
}

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                         DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : open_(bOpenFileDialog), filter_(filter_list(lpszFilter)),
      default_extension_(lpszDefExt ? lpszDefExt : u""), file_(kMaxPath, 0) {
    m_pParentWnd = pParentWnd;
    if (lpszFileName) {
        std::u16string name(lpszFileName);
        // At most 4095 characters are copied, so the zero-filled buffer keeps a terminator.
        std::copy_n(name.begin(), std::min(name.size(), kMaxPath - 1), file_.begin());
    }
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.Flags = dwFlags;
    m_ofn.lpstrFilter = lpszFilter ? filter_.c_str() : nullptr;
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrDefExt = lpszDefExt ? default_extension_.c_str() : nullptr;
    m_ofn.lpstrFile = file_.data();
    m_ofn.nMaxFile = DWORD(file_.size());
}

INT_PTR CFileDialog::DoModal() {
    m_ofn.hwndOwner = velm::mfc::dialog_owner(m_pParentWnd);
    BOOL chosen = open_ ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    if (chosen)
        return IDOK;
    // Both cancelling and failing return FALSE from the system call; an error code of zero means
    // the user cancelled.
    return ::CommDlgExtendedError() ? 0 : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const {
    return GetPathName().Mid(m_ofn.nFileOffset);
}

CString CFileDialog::GetFileExt() const {
    return m_ofn.nFileExtension ? GetPathName().Mid(m_ofn.nFileExtension) : CString();
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    // For C:\dir\a.txt the name starts at 7 and the extension at 9, so 9 - 7 - 1 leaves the one
    // character "a", without the dot. An extension offset of zero means the whole name is the
    // title.
    return m_ofn.nFileExtension ? name.Left(int(m_ofn.nFileExtension - m_ofn.nFileOffset) - 1)
                                : name;
}

CString CFileDialog::GetFolderPath() const {
    // One less than the name's offset drops the separator: "C:\dir" for the path C:\dir\a.txt.
    return m_ofn.nFileOffset ? GetPathName().Left(int(m_ofn.nFileOffset) - 1) : CString();
}
