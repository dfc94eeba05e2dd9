/*
 * Collects debug output in one UTF-16 buffer so that a caller can count, await or take what was
 * printed. The constructor installs a callback that appends under the lock and wakes waiters. The
 * other methods read or empty that buffer under the same lock, and the destructor puts an empty
 * callback in place of the one that captured this object.
 */
#include "velm/testsupport/testsupport.h"

#include "velm/win32/debug_output.h"

#include <utility>

namespace velm::testsupport {

DebugCapture::DebugCapture() {
    velm::win32::set_debug_output_capture([this](std::u16string_view text) {
        std::lock_guard guard(lock_);
        text_ += text;
        changed_.notify_all();
    });
}

DebugCapture::~DebugCapture() {
    velm::win32::set_debug_output_capture({});
}

size_t DebugCapture::count_locked(std::u16string_view needle) const {
    size_t n = 0;
    // The search resumes after each match, so overlaps are not counted: "aa" in "aaaa" gives 2.
    for (size_t at = text_.find(needle); at != std::u16string::npos;
         at = text_.find(needle, at + needle.size()))
        ++n;
    return n;
}

size_t DebugCapture::count(std::u16string_view needle) const {
    std::lock_guard guard(lock_);
    return count_locked(needle);
}

bool DebugCapture::wait_count(std::u16string_view needle, size_t n,
                              std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [&] { return count_locked(needle) >= n; });
}

std::string DebugCapture::text() const {
    std::lock_guard guard(lock_);
    std::string out;
    for (char16_t c : text_)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::u16string DebugCapture::wide_text() const {
    std::lock_guard guard(lock_);
    return text_;
}

void DebugCapture::clear() {
    std::lock_guard guard(lock_);
    text_.clear();
}

std::u16string DebugCapture::take() {
    std::lock_guard guard(lock_);
    return std::exchange(text_, std::u16string());
}

} // namespace velm::testsupport
