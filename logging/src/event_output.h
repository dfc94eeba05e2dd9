// The system output: opens and accepts records but writes nothing.
#pragma once

#include "log_output.h"

namespace tallog {

class EventOutput final : public LogOutput {
public:
    static constexpr DWORD kType = TL_OUTPUT_SYSTEM;

    EventOutput() : LogOutput(u"System_Output_Stub", kType, 0) {}

    DWORD Open() override { return 0; }
    void Close() override {}
    int Write(const WCHAR*, int, const TLOwnLogRecord&) override { return 0; }
};

} // namespace tallog
