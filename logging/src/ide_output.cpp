/*
 * Passes each record to OutputDebugStringW as null-terminated text; the length is unused.
 */
#include "ide_output.h"

#include <windows.h>

namespace tallog {

int IDEOutput::Write(const WCHAR* text, int, const TLOwnLogRecord&) {
    OutputDebugStringW(text);
    OutputDebugStringW(u"\n");
    return 0;
}

} // namespace tallog
