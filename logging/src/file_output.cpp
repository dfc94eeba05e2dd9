/*
 * Appends records to a text file that several processes may have open, one writer at a time under
 * a named mutex. Open prepares the directory, the mutex and the file in that order; Write takes
 * the mutex and leaves the work to WriteLocked. The path holds no date, so a reopen on a date
 * change continues the file of that name or creates it if it is gone.
 */
#include "file_output.h"

#include <windows.h>
#include <shlobj.h>

#include "velm/win32/text.h"

namespace tallog {
namespace {

constexpr WCHAR kMutexName[] = u"QlLIB_WRITING_MUTEX";

bool IsDirectory(const WCHAR* path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ResolveDirectory(const WCHAR* logDir, WCHAR (&out)[MAX_PATH]) {
    out[0] = 0;
    bool found = false;
    if (logDir && *logDir) {
        const DWORD length = GetFullPathNameW(logDir, MAX_PATH, out, nullptr);
        // For a path that does not fit, GetFullPathNameW returns the size it needs, so a length of
        // MAX_PATH or more is a failure too.
        found = length > 0 && length < MAX_PATH && IsDirectory(out);
    }
    if (!found) {
        const DWORD length = GetCurrentDirectoryW(MAX_PATH, out);
        if (length == 0 || length >= MAX_PATH)
            out[0] = 0;
    }
    const size_t length = velm::win32::wlen(out);
    // "C:\logs" becomes "C:\logs\", while "C:\" stays as it is.
    if (length + 1 < MAX_PATH && (length == 0 || out[length - 1] != u'\\')) {
        out[length] = u'\\';
        out[length + 1] = 0;
    }
}

bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

} // namespace

FileOutput::FileOutput(const WCHAR* name, const WCHAR* logDir, DWORD mutexWaitMs)
    : LogOutput(u"File_Output", kType, 0), m_name(velm::win32::wview(name)),
      m_mutexWaitMs(mutexWaitMs) {
    ResolveDirectory(logDir, m_directory);
}

FileOutput::~FileOutput() {
    Close();
}

std::u16string FileOutput::FilePath() const {
    WCHAR path[MAX_PATH];
    _snwprintf(path, MAX_PATH - 1, u"%s%s.txt", m_directory,
               m_name.empty() ? u"TLog" : m_name.c_str());
    // _snwprintf writes no terminator when it cuts the text.
    path[MAX_PATH - 1] = 0;
    return std::u16string(velm::win32::wview(path));
}

FileOutput::Date FileOutput::Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Date{now.wDay, now.wYear, now.wMonth};
}

DWORD FileOutput::Open() {
    const Date today = Today();
    if (today == m_date)
        return 0;
    // Stored here so that the first record of today does not make WriteLocked reopen the file.
    m_date = today;
    // A drive root such as "C:\" has three characters and needs no creating.
    if (velm::win32::wlen(m_directory) > 3) {
        const int result = SHCreateDirectoryExW(nullptr, m_directory, nullptr);
        if (result != ERROR_SUCCESS && result != ERROR_FILE_EXISTS &&
            result != ERROR_ALREADY_EXISTS)
            return static_cast<DWORD>(result);
    }
    if (const DWORD error = OpenSharedMutex())
        return error;
    if (const DWORD error = OpenLogFile()) {
        Close();
        return error;
    }
    return 0;
}

DWORD FileOutput::OpenSharedMutex() {
    HANDLE mutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kMutexName);
    if (!mutex) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return error;
        // TRUE asks for ownership, hence the release below. If another process creates the mutex
        // just before this call, we get a handle to that one without owning it, and ReleaseMutex
        // merely fails.
        mutex = CreateMutexW(nullptr, TRUE, kMutexName);
        if (!mutex)
            return GetLastError();
        ReleaseMutex(mutex);
    }
    m_mutex.reset(mutex);
    return 0;
}

DWORD FileOutput::OpenLogFile() {
    m_file.reset();
    HANDLE file = CreateFileW(FilePath().c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Tested before m_file takes the handle, since UniqueHandle regards only null as empty.
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    m_file.reset(file);
    static const BYTE kByteOrderMark[2] = {0xFF, 0xFE};
    // OPEN_ALWAYS keeps existing text, so this rewrites the first two bytes in place at each open
    // and adds them to a new file.
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !WriteAll(file, kByteOrderMark, sizeof kByteOrderMark)) {
        const DWORD error = GetLastError();
        m_file.reset();
        // A short write may leave the last error at 0, which Open would take for success.
        return error ? error : ERROR_WRITE_FAULT;
    }
    return 0;
}

bool FileOutput::Lock() {
    const DWORD wait = WaitForSingleObject(m_mutex.get(), m_mutexWaitMs);
    // WAIT_ABANDONED also grants ownership: the previous owner ended without releasing the mutex.
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

int FileOutput::Write(const WCHAR* text, int length, const TLOwnLogRecord& record) {
    if (!m_mutex)
        return -1;
    // On a timeout the record is dropped, yet the caller gets 0.
    if (!Lock())
        return 0;
    const int result = WriteLocked(text, length, record);
    ReleaseMutex(m_mutex.get());
    return result;
}

int FileOutput::WriteLocked(const WCHAR* text, int length, const TLOwnLogRecord& record) {
    // Checked under the mutex: a failed reopen by another writer leaves no file.
    if (!m_file)
        return -1;
    const Date date{record.nDay, record.nYear, record.nMonth};
    // Any difference counts, an earlier date too: a record stamped before midnight but written
    // after one of the new day causes another reopen.
    if (date != m_date) {
        m_date = date;
        FlushFileBuffers(m_file.get());
        if (OpenLogFile() != 0)
            return -1;
    }
    HANDLE file = m_file.get();
    // Other processes may have appended since our last write, and this handle's file pointer does
    // not follow them.
    SetFilePointer(file, 0, nullptr, FILE_END);
    WriteAll(file, text, static_cast<DWORD>(length) * sizeof(WCHAR));
    WriteAll(file, u"\r\n", 2 * sizeof(WCHAR));
    // With the flag set only severity 4 is flushed at once; 5 and the banners' 6 are not.
    if (!m_flushOnlyOnErrors || record.dwSeverity == TL_SEVERITY_ERROR)
        FlushFileBuffers(file);
    return 0;
}

void FileOutput::Close() {
    if (m_file) {
        // If the mutex is missing or the wait times out, only the flush is skipped; both handles
        // are still closed. A second call finds them empty, as when the destructor follows an
        // explicit Close.
        if (m_mutex && Lock()) {
            FlushFileBuffers(m_file.get());
            ReleaseMutex(m_mutex.get());
        }
        m_file.reset();
    }
    m_mutex.reset();
}

ULONGLONG FileOutput::GetSize() {
    if (!m_mutex || !m_file || !Lock())
        return 0;
    LARGE_INTEGER size{};
    GetFileSizeEx(m_file.get(), &size);
    SetFilePointer(m_file.get(), 0, nullptr, FILE_END);
    ReleaseMutex(m_mutex.get());
    return static_cast<ULONGLONG>(size.QuadPart);
}

} // namespace tallog
