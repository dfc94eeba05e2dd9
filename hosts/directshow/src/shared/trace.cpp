/*
 * Builds one line per event, its parts joined by "->", and sends it to the debugger output. It
 * also holds the count of living filters that the filter's constructor and destructor log through
 * TraceCount.
 */
#include "shared.h"

#include <string>

namespace velm_capture {

void Trace(LPCWSTR cls, LPCWSTR method, LPCWSTR outcome) {
    std::u16string line = cls;
    line += u"->";
    line += method;
    line += u"->";
    line += outcome;
    line += u"\r\n";
    OutputDebugStringW(line.c_str());
}

void Trace(LPCWSTR cls, LPCWSTR method) {
    std::u16string line = cls;
    line += u"->";
    line += method;
    line += u"\r\n";
    OutputDebugStringW(line.c_str());
}

void TraceCount(LPCWSTR cls, LPCWSTR event, LONG count) {
    const std::string number = std::to_string(count);
    std::u16string line = cls;
    line += u"->";
    line += event;
    line += u"->#";
    // The digits are plain ASCII, so widening them one by one is enough.
    line.append(number.begin(), number.end());
    line += u" \r\n";
    OutputDebugStringW(line.c_str());
}

std::atomic<LONG> g_nFilterInstances{0};

} // namespace velm_capture
