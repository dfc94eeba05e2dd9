// CString::LoadString: the program's string table, once the resource layer is built in.
// The resource header first: it may rename LoadString as the class is declared.
#if __has_include("velm_resources.h")
#include "velm_resources.h"
#define VELM_HAVE_STRING_TABLES 1
#endif

#include "velm/mfc/app.h"

BOOL CString::LoadString(UINT nID) {
#ifdef VELM_HAVE_STRING_TABLES
    // A string fills the buffer when it may be longer: try again with more room.
    for (int size = 256; size <= 65536; size *= 4) {
        std::u16string buffer(size_t(size), u'\0');
        int length = ::LoadStringW(AfxGetResourceHandle(), nID, buffer.data(), size);
        if (length <= 0)
            return FALSE;
        if (length < size - 1) {
            buffer.resize(size_t(length));
            text_ = buffer;
            return TRUE;
        }
    }
#endif
    (void)nID;
    return FALSE;
}
