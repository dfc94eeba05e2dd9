/*
 * Builds the path for a captured file and creates the folder for it. A series treats the
 * configured name as a folder and puts numbered or dated files in it; other modes use the name
 * itself. The caller must keep one CDateRepeats across a series, since that is what keeps equal
 * capture times from giving equal names.
 */
#include "capture/capture_naming.h"

#include "panels/file_naming.h"

#include <shlobj.h>

#include <afxwin.h>

namespace {

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

CString SeriesFileName(const CaptureModeOptions& options, UINT number, const SYSTEMTIME& time,
                       CDateRepeats& repeats) {
    static const LPCWSTR kNumbered[] = {u"%s\\%02d", u"%s\\%03d", u"%s\\%04d", u"%s\\%05d",
                                        u"%s\\%06d"};
    CString name;
    const DWORD append = options.AppendFileName;
    // The setting indexes the format table, so its values must run in step with it. Widths are
    // minimums: with two digits, 7 gives "07" and 100 gives "100".
    if (append >= APPEND_2_DIGITS && append <= APPEND_6_DIGITS) {
        name.Format(kNumbered[append - APPEND_2_DIGITS], options.FileName, int(number));
        return name;
    }
    name.Format(u"%s\\%04d%02d%02d%02d%02d%02d%03d", options.FileName, int(time.wYear),
                int(time.wMonth), int(time.wDay), int(time.wHour), int(time.wMinute),
                int(time.wSecond), int(time.wMilliseconds));
    if (const int repeat = repeats.Next(time)) {
        CString repeated;
        repeated.Format(u"%s_%d", LPCWSTR(name), repeat);
        return repeated;
    }
    return name;
}

} // namespace

int CDateRepeats::Next(const SYSTEMTIME& time) {
    // Compares only with the previous time, so equal times must arrive one after another; three of
    // them return 0, 1 and 2.
    if (m_bAny && SameTime(time, m_Last))
        return ++m_nRepeat;
    m_Last = time;
    m_bAny = true;
    m_nRepeat = 0;
    return 0;
}

std::u16string CaptureFileName(const CaptureModeOptions& options, DWORD mode, DWORD imageType,
                               UINT nFilesWritten, const SYSTEMTIME& time, CDateRepeats& repeats) {
    CString name = mode == CAPTURE_SERIES ? SeriesFileName(options, nFilesWritten, time, repeats)
                                          : CString(options.FileName);
    WCHAR path[MAX_PATH]{};
    lstrcpynW(path, name, MAX_PATH);
    ReplaceFileExtension(path, MAX_PATH, FileExtension(mode, imageType));
    return path;
}

void CreateFileFolder(const std::u16string& fileName) {
    // For "C:\a\b.avi" this creates "C:\a"; without a separator, or with only a leading one, there
    // is nothing to create.
    const size_t cut = fileName.find_last_of(u"\\/");
    if (cut != std::u16string::npos && cut > 0)
        SHCreateDirectoryExW(nullptr, fileName.substr(0, cut).c_str(), nullptr);
}
