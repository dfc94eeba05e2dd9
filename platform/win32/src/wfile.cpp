// Wide-named stdio files in the C runtime's text mode, and the wide text functions on them.
// A stream is a glibc FILE over a file descriptor; in text mode its read and write hooks turn
// "\n" into "\r\n" on the way out and drop CR on the way in, so every stdio call sees text mode.
#include "velm_crt.h"
#include "velm/win32/format.h"
#include "velm/win32/paths.h"
#include "velm/win32/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

struct Stream {
    int fd;
    bool text;
};

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

ssize_t stream_read(void* cookie, char* buffer, size_t size) {
    auto* stream = static_cast<Stream*>(cookie);
    for (;;) {
        ssize_t n = ::read(stream->fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !stream->text)
            return n;
        char* end = std::remove(buffer, buffer + n, '\r');
        if (end != buffer)
            return end - buffer;
        // The chunk held nothing but CR: read on rather than report the end of the file.
    }
}

ssize_t stream_write(void* cookie, const char* data, size_t size) {
    auto* stream = static_cast<Stream*>(cookie);
    if (!stream->text)
        return write_all(stream->fd, data, size) ? static_cast<ssize_t>(size) : -1;
    std::string translated;
    translated.reserve(size + size / 8);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            translated += '\r';
        translated += data[i];
    }
    return write_all(stream->fd, translated.data(), translated.size()) ? static_cast<ssize_t>(size)
                                                                       : -1;
}

int stream_seek(void* cookie, off64_t* position, int whence) {
    off_t at = ::lseek(static_cast<Stream*>(cookie)->fd, *position, whence);
    if (at < 0)
        return -1;
    *position = at;
    return 0;
}

int stream_close(void* cookie) {
    auto* stream = static_cast<Stream*>(cookie);
    int result = ::close(stream->fd);
    delete stream;
    return result;
}

struct Mode {
    int flags = 0;
    const char* stdio = nullptr;
    bool text = true;
};

// "r", "w" or "a", then any of "+", "t", "b" (one of t and b).
bool parse_mode(std::u16string_view mode, Mode& out) {
    if (mode.empty())
        return false;
    bool plus = mode.find(u'+', 1) != std::u16string_view::npos;
    switch (mode[0]) {
    case 'r':
        out.flags = plus ? O_RDWR : O_RDONLY;
        out.stdio = plus ? "r+" : "r";
        break;
    case 'w':
        out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        out.stdio = plus ? "w+" : "w";
        break;
    case 'a':
        out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        out.stdio = plus ? "a+" : "a";
        break;
    default:
        return false;
    }
    auto rest = mode.substr(1);
    bool t = rest.find(u't') != rest.npos;
    bool b = rest.find(u'b') != rest.npos;
    out.text = !b;
    return !(t && b) && rest.find_first_not_of(u"+tb") == rest.npos;
}

// errno as the C runtime reports it: a directory cannot be opened as a file.
int open_error() {
    return errno == EISDIR ? EACCES : errno;
}

} // namespace

errno_t _wfopen_s(FILE** file, const WCHAR* name, const WCHAR* mode) {
    if (!file)
        return errno = EINVAL;
    *file = nullptr;
    Mode parsed;
    if (!name || !mode || !*name || !parse_mode(velm::win32::wview(mode), parsed))
        return errno = EINVAL;
    auto path = velm::win32::map_path(velm::win32::wview(name));
    int fd = ::open(path.c_str(), parsed.flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno = open_error();
    auto* stream = new Stream{fd, parsed.text};
    FILE* f =
        fopencookie(stream, parsed.stdio, {stream_read, stream_write, stream_seek, stream_close});
    if (!f) {
        int error = errno;
        stream_close(stream);
        return errno = error;
    }
    *file = f;
    return 0;
}

FILE* _wfopen(const WCHAR* name, const WCHAR* mode) {
    FILE* file = nullptr;
    _wfopen_s(&file, name, mode);
    return file;
}

namespace {

size_t utf8_length(int lead) {
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    return lead >= 0xC0 ? 2 : 1;
}

// Reads one UTF-8 sequence (at most the lead byte and its continuation bytes).
std::string read_sequence(int lead, FILE* file) {
    std::string bytes(1, static_cast<char>(lead));
    for (size_t i = 1; i < utf8_length(lead); ++i) {
        int c = std::getc(file);
        if (c == EOF)
            break;
        if ((c & 0xC0) != 0x80) {
            std::ungetc(c, file);
            break;
        }
        bytes += static_cast<char>(c);
    }
    return bytes;
}

} // namespace

WCHAR* fgetws(WCHAR* buffer, int count, FILE* file) {
    if (!buffer || count <= 0 || !file) {
        errno = EINVAL;
        return nullptr;
    }
    size_t room = static_cast<size_t>(count) - 1;
    size_t n = 0;
    while (n < room) {
        int lead = std::getc(file);
        if (lead == EOF)
            break;
        // A character outside the basic plane needs two units.
        if (utf8_length(lead) == 4 && room - n < 2) {
            std::ungetc(lead, file);
            break;
        }
        std::u16string units = velm::win32::to_utf16(read_sequence(lead, file));
        // Undecodable bytes become one U+FFFD each; keep what fits.
        for (size_t i = 0; i < units.size() && n < room; ++i)
            buffer[n++] = units[i];
        if (lead == '\n')
            break;
    }
    buffer[n] = 0;
    if (n == 0 && room > 0)
        return nullptr;
    return std::ferror(file) ? nullptr : buffer;
}

int fputws(const WCHAR* text, FILE* file) {
    if (!text || !file) {
        errno = EINVAL;
        return -1;
    }
    std::string narrow = velm::win32::to_utf8(velm::win32::wview(text));
    return std::fwrite(narrow.data(), 1, narrow.size(), file) == narrow.size() ? 0 : -1;
}

int vfwprintf(FILE* file, const WCHAR* format, va_list args) {
    if (!file || !format) {
        errno = EINVAL;
        return -1;
    }
    std::u16string text = velm::win32::vformat(format, args);
    std::string narrow = velm::win32::to_utf8(text);
    if (std::fwrite(narrow.data(), 1, narrow.size(), file) != narrow.size())
        return -1;
    return static_cast<int>(text.size());
}

int fwprintf(FILE* file, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vfwprintf(file, format, args);
    va_end(args);
    return n;
}
