// Collects what is written to the debugger output while it lives.
#pragma once

#include <mutex>
#include <string>

namespace velm::fuzz {

class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    // What was written since the last take.
    std::u16string take();

private:
    std::mutex lock_;
    std::u16string text_;
};

} // namespace velm::fuzz
