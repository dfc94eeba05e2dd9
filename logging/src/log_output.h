// Base of the three log outputs: a name, a type, a detail level and a severity threshold.
#pragma once

#include "TalLog.h"

#include <string>

namespace tallog {

class LogOutput {
public:
    LogOutput(const WCHAR* name, DWORD type, DWORD threshold)
        : m_name(name), m_type(type), m_threshold(threshold) {}
    virtual ~LogOutput() = default;
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

    // Bytes written so far; 0 where the output keeps no size.
    virtual ULONGLONG GetSize() { return 0; }
    // 0 when opened, otherwise a Win32 error.
    virtual DWORD Open() = 0;
    virtual void Close() = 0;
    // 0 when the record was handled.
    virtual int Write(const WCHAR* text, int length, const TLOwnLogRecord& record) = 0;

    const std::u16string& Name() const { return m_name; }
    DWORD Type() const { return m_type; }
    DWORD Detail() const { return m_detail; }
    void SetDetail(DWORD detail) { m_detail = detail; }
    DWORD Threshold() const { return m_threshold; }
    void SetThreshold(DWORD threshold) { m_threshold = threshold; }

private:
    std::u16string m_name;
    DWORD m_type;
    DWORD m_detail = 0;
    DWORD m_threshold;
};

} // namespace tallog
