// A record's fields made ready for printing, and its text in the five layouts.
#pragma once

#include "TalLog.h"

#include <string_view>

namespace tallog {

// "DEBUG" ... "MANDATORY" for 0-6, "bad severity" above.
const WCHAR* SeverityName(DWORD severity);

// Keeps the last directory and the file name of a source path ("a\b\sdk\AutoLock" ->
// "sdk\AutoLock"); a path with fewer than two backslashes is kept whole. At most 259 characters.
void ShortenSourcePath(const WCHAR* path, WCHAR (&out)[260]);

class RecordText {
public:
    static constexpr size_t kCapacity = 4096;

    // Missing texts of the record read "undefined"; the record itself is not changed.
    RecordText(const TLOwnLogRecord& record, ULONGLONG recordId, int nestingLevel);
    RecordText(const RecordText&) = delete;
    RecordText& operator=(const RecordText&) = delete;

    // The record in the layout of the detail level (1-5); any other level gives an empty text.
    // The text stays valid until the next call.
    std::u16string_view Format(DWORD detail);

private:
    const TLOwnLogRecord& m_record;
    ULONGLONG m_recordId;
    int m_nestingLevel;
    const char* m_time;
    const char* m_component;
    const char* m_module;
    const char* m_function;
    const WCHAR* m_message;
    int m_messageLength;
    WCHAR m_file[260];
    WCHAR m_text[kCapacity];
};

} // namespace tallog
