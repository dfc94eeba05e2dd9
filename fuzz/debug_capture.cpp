/*
 * Appends debugger output to a string under a lock; the callback holds this object's address, so
 * the destructor unhooks it, and take() empties the string.
 */
#include "debug_capture.h"

#include "velm/win32/debug_output.h"

#include <utility>

namespace velm::fuzz {

DebugCapture::DebugCapture() {
    win32::set_debug_output_capture([this](std::u16string_view text) {
        std::lock_guard guard(lock_);
        text_ += text;
    });
}

DebugCapture::~DebugCapture() {
    win32::set_debug_output_capture({});
}

std::u16string DebugCapture::take() {
    std::lock_guard guard(lock_);
    return std::exchange(text_, std::u16string());
}

} // namespace velm::fuzz
