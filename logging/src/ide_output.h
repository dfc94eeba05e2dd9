// The debugger output: each record text followed by "\n".
#pragma once

#include "log_output.h"

namespace tallog {

class IDEOutput final : public LogOutput {
public:
    static constexpr DWORD kType = TL_OUTPUT_IDE;

    IDEOutput() : LogOutput(u"IDE_Output", kType, 4) {}

    DWORD Open() override { return 0; }
    void Close() override {}
    int Write(const WCHAR* text, int length, const TLOwnLogRecord& record) override;
};

} // namespace tallog
