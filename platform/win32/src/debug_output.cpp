// The debugger-output sink: a test capture, then the place VELMORA_DEBUG_OUTPUT names.
#include "velm/win32/debug_output.h"
#include "velm/win32/paths.h"
#include "velm/win32/text.h"

#include "debugapi.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velm::win32 {
namespace {

// The lock guards all the fields below. Keeping the setting next to the descriptor lets file_for
// notice that the variable has changed.
struct Sink {
    std::mutex lock;
    DebugOutputCapture capture;
    std::string file_setting; // the VELMORA_DEBUG_OUTPUT value `fd` was opened for
    int fd = -1;
};

// Never destroyed, so output during process exit still finds a live lock.
Sink& sink() {
    static auto* s = new Sink;
    return *s;
}

// A write may take only part of the text, so the loop sends the remainder. An error drops what is
// left.
void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0)
            return;
        text.remove_prefix(size_t(n));
    }
}

// A file that was unlinked while open has a link count of 0. Writing on would go to a file no path
// reaches.
bool removed(int fd) {
    struct stat st {};
    return fstat(fd, &st) != 0 || st.st_nlink == 0;
}

// With the sink locked: the file for `setting`, opened for appending when the setting changed
// or the file was removed.
int file_for(Sink& s, const char* setting) {
    if (s.fd < 0 || s.file_setting != setting || removed(s.fd)) {
        if (s.fd >= 0)
            close(s.fd);
        s.file_setting = setting;
        // After a failed open the descriptor stays negative, so the next output tries again.
        // Appending keeps existing contents.
        s.fd = ::open(map_path(std::string_view(setting)).c_str(),
                      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    return s.fd;
}

void write_to_sink(std::u16string_view text) {
    auto& s = sink();
    DebugOutputCapture capture;
    {
        std::lock_guard lock(s.lock);
        // The capture is copied under the lock and called outside it, so it may itself emit output
        // or replace the capture without deadlock.
        capture = s.capture;
    }
    if (capture)
        capture(text);
    const char* setting = getenv("VELMORA_DEBUG_OUTPUT");
    if (!setting || !*setting)
        return;
    std::string utf8 = to_utf8(text);
    if (strcmp(setting, "stderr") == 0) {
        write_all(STDERR_FILENO, utf8);
        return;
    }
    // Held over both the lookup and the write, so no other thread closes the descriptor or mixes
    // its text in between.
    std::lock_guard lock(s.lock);
    int fd = file_for(s, setting);
    if (fd >= 0)
        write_all(fd, utf8);
}

} // namespace

void debug_output(std::u16string_view text) {
    write_to_sink(text);
}
void debug_output_narrow(std::string_view text) {
    // Widened first, so a capture receives UTF-16 from both entry points.
    write_to_sink(to_utf16(text));
}

void set_debug_output_capture(DebugOutputCapture capture) {
    auto& s = sink();
    std::lock_guard lock(s.lock);
    s.capture = std::move(capture);
}

} // namespace velm::win32

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
    if (lpOutputString)
        velm::win32::debug_output_narrow(lpOutputString);
}

void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
    if (lpOutputString)
        velm::win32::debug_output(velm::win32::wview(lpOutputString));
}
