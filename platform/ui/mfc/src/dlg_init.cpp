// A dialog's RT_DLGINIT resource: the items its list and combo boxes start with. Each record is
// the control id, the message (0x0401 list add, 0x0403 combo add), the data length and the
// narrow text with its NUL; a zero id ends the list.
#include "velm/mfc/app.h"

#include <cstring>
#include <string>

namespace {

UINT AddMessage(WORD wResourceMessage) {
    switch (wResourceMessage) {
    case 0x0401:
        return LB_ADDSTRING;
    case 0x0403:
        return CB_ADDSTRING;
    default:
        return 0;
    }
}

} // namespace

BOOL CWnd::ExecuteDlgInit(LPCTSTR lpszResourceName) {
    HINSTANCE instance = AfxGetResourceHandle();
    HRSRC resource =
        lpszResourceName ? FindResourceW(instance, lpszResourceName, RT_DLGINIT) : nullptr;
    if (!resource)
        return TRUE;
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
    const DWORD size = SizeofResource(instance, resource);
    constexpr DWORD kHeader = 2 * sizeof(WORD) + sizeof(DWORD);
    for (DWORD at = 0; data && at + kHeader <= size;) {
        WORD id, message;
        DWORD length;
        std::memcpy(&id, data + at, sizeof(id));
        if (id == 0)
            break;
        std::memcpy(&message, data + at + 2, sizeof(message));
        std::memcpy(&length, data + at + 4, sizeof(length));
        at += kHeader;
        if (length > size - at)
            return FALSE;
        std::string text(reinterpret_cast<const char*>(data + at), length);
        text.resize(std::strlen(text.c_str()));
        at += length;
        if (UINT add = AddMessage(message))
            SendDlgItemMessage(id, add, 0,
                               reinterpret_cast<LPARAM>(CString(text.c_str()).GetString()));
    }
    return TRUE;
}
