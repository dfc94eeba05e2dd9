/*
 * Turns a log record into one line of text. The constructor replaces missing texts, measures the
 * message and shortens the source path once, and each format call prints these values into the
 * same member buffer, so one object can serve outputs with different detail levels. The object
 * points into the record's texts instead of copying them, so the record must outlive it.
 */
#include "record_text.h"

#include <windows.h>

#include "velm/win32/text.h"

#include <algorithm>

namespace tallog {
namespace {

const char* NarrowOrUndefined(const char* text) {
    return text ? text : "undefined";
}
const WCHAR* WideOrUndefined(const WCHAR* text) {
    return text ? text : u"undefined";
}

} // namespace

const WCHAR* SeverityName(DWORD severity) {
    static const WCHAR* const kNames[] = {u"DEBUG", u"TRACE",     u"NOTICE",   u"WARNING",
                                          u"ERROR", u"MANDATORY", u"MANDATORY"};
    // Severities 5 and 6 share a name; 7 is the first to fall outside the seven entries.
    return severity < std::size(kNames) ? kNames[severity] : u"bad severity";
}

void ShortenSourcePath(const WCHAR* path, WCHAR (&out)[260]) {
    // Cutting to 259 characters before the search leaves room for the terminator, but a longer
    // path loses its end.
    const std::u16string_view whole = velm::win32::wview(path).substr(0, std::size(out) - 1);
    std::u16string_view kept = whole;
    const size_t last = whole.rfind(u'\\');
    // The test for last > 0 keeps last - 1 from wrapping round. For "a\b\sdk\AutoLock" last is 7
    // and before is 3, so the text from index 4 is kept.
    if (last != std::u16string_view::npos && last > 0) {
        const size_t before = whole.rfind(u'\\', last - 1);
        if (before != std::u16string_view::npos)
            kept = whole.substr(before + 1);
    }
    std::copy(kept.begin(), kept.end(), out);
    out[kept.size()] = 0;
}

RecordText::RecordText(const TLOwnLogRecord& record, ULONGLONG recordId, int nestingLevel)
    : m_record(record), m_recordId(recordId), m_nestingLevel(nestingLevel),
      m_time(NarrowOrUndefined(record.lpszTime)),
      m_component(NarrowOrUndefined(record.lpszComponent)),
      m_module(NarrowOrUndefined(record.lpszModule)),
      m_function(NarrowOrUndefined(record.lpszFunction)),
      m_message(WideOrUndefined(record.lpszMessage)),
      m_messageLength(static_cast<int>(velm::win32::wlen(m_message))) {
    ShortenSourcePath(WideOrUndefined(record.lpszFile), m_file);
    m_text[0] = 0;
}

std::u16string_view RecordText::Format(DWORD detail) {
    const WCHAR* severity = SeverityName(m_record.dwSeverity);
    // Printed with %d, so a code of 0xFFFFFFFF reads -1.
    const int code = static_cast<int>(m_record.dwCode);
    const int line = static_cast<int>(m_record.dwLine);
    const int pid = static_cast<int>(m_record.dwProcessId);
    const int tid = static_cast<int>(m_record.dwThreadId);
    m_text[0] = 0;
    switch (detail) {
    case 1:
        _snwprintf(m_text, kCapacity, u"%s: %d; %s", severity, code, m_message);
        break;
    case 2:
        _snwprintf(m_text, kCapacity, u"SV=%s; CD=%d; MSG=%s", severity, code, m_message);
        break;
    case 3:
        _snwprintf(m_text, kCapacity, u"F=%s,%hs,%d; SV=%s; CD=%d; MSG=%s", m_file, m_function,
                   line, severity, code, m_message);
        break;
    case 4:
        _snwprintf(m_text, kCapacity,
                   u"{%I64X}; ML=%d; PT=%d:%d; TM=%hs; F=%s,%hs,%d; SV=%s; CD=%d; MSG=%s",
                   m_recordId, m_messageLength, pid, tid, m_time, m_file, m_function, line,
                   severity, code, m_message);
        break;
    case 5:
        _snwprintf(m_text, kCapacity,
                   u"{%I64X}; ML=%d; PT=%d:%d; NL=%d; TM=%hs; MN=%hs,%hs; F=%s,%hs,%d; SV=%s; "
                   u"CD=%d; MSG=%s",
                   m_recordId, m_messageLength, pid, tid, m_nestingLevel, m_time, m_component,
                   m_module, m_file, m_function, line, severity, code, m_message);
        break;
    default:
        break;
    }
    // A text that fills the buffer has no terminator of its own. The message comes last in each
    // layout, so an overlong one loses its tail, while ML still gives its full length.
    m_text[kCapacity - 1] = 0;
    return velm::win32::wview(m_text);
}

} // namespace tallog
