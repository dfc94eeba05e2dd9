// The file output: a UTF-16LE text file "<directory><name>.txt" shared by every process that logs,
// written under the named mutex "QlLIB_WRITING_MUTEX" and reopened when the record date changes.
#pragma once

#include "log_output.h"
#include "velm/win32/unique_handle.h"

#include <string>

namespace tallog {

class FileOutput final : public LogOutput {
public:
    static constexpr DWORD kType = TL_OUTPUT_FILE;
    static constexpr DWORD kMutexWaitMs = 25000;

    // The directory is the full path of logDir when that directory exists, otherwise the
    // current directory; it always ends with a backslash.
    FileOutput(const WCHAR* name, const WCHAR* logDir, DWORD mutexWaitMs = kMutexWaitMs);
    ~FileOutput() override;

    ULONGLONG GetSize() override;
    DWORD Open() override;
    void Close() override;
    int Write(const WCHAR* text, int length, const TLOwnLogRecord& record) override;

    std::u16string FilePath() const;

private:
    struct Date {
        int day = 0;
        int year = 0;
        int month = 0;
        bool operator==(const Date&) const = default;
    };

    static Date Today();
    DWORD OpenSharedMutex();
    DWORD OpenLogFile();
    bool Lock();
    int WriteLocked(const WCHAR* text, int length, const TLOwnLogRecord& record);

    velm::win32::UniqueHandle m_file;
    velm::win32::UniqueHandle m_mutex;
    WCHAR m_directory[MAX_PATH];
    std::u16string m_name;
    bool m_flushOnlyOnErrors = true;
    Date m_date;
    DWORD m_mutexWaitMs;
};

} // namespace tallog
