// Full path names, the current directory and temporary files.
#include "fileapi.h"

#include "file_attributes.h"
#include "file_errors.h"
#include "path_resolve.h"
#include "velm/win32/text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace velm::win32;

namespace {

bool is_separator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// Copies with the terminator and returns the length; when it does not fit, copies nothing and
// returns the size needed including the terminator.
DWORD copy_out(std::u16string_view text, DWORD room, LPWSTR buffer) {
    // The terminator needs a place too: "C:\a" has 4 characters, so room 5 copies it and returns
    // 4, while room 4 copies nothing and returns 5.
    if (!buffer || room <= text.size())
        return DWORD(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
    buffer[text.size()] = 0;
    return DWORD(text.size());
}

// dir + name with the separator the directory's form uses.
std::u16string join(std::u16string_view dir, std::u16string_view name) {
    // The first character picks the separator: "/tmp" gets a slash, "C:\dir" a backslash. An empty
    // dir gets none, so the name stays relative. With an empty name only the trailing separator is
    // added, which is what temp_directory uses it for.
    std::u16string out(dir);
    if (!out.empty() && !is_separator(out.back()))
        out += out.front() == u'/' ? u'/' : u'\\';
    return out + std::u16string(name);
}

std::u16string temp_directory() {
    for (const char* name : {"TMP", "TEMP", "TMPDIR"})
        if (const char* value = std::getenv(name); value && *value)
            return join(full_path(to_utf16(value)), u"");
    return u"/tmp/";
}

std::u16string temp_name(std::u16string_view dir, LPCWSTR prefix, UINT unique) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string name(wview(prefix).substr(0, 3));
    // Writes four hex digits, highest first: prefix "abc" and 0x1A2B give "abc1A2B.TMP".
    for (int shift = 12; shift >= 0; shift -= 4)
        name += kHex[(unique >> shift) & 0xF];
    return join(dir, name + u".TMP");
}

// Creates the first free name from a time-based number on; 0 with the last error on failure.
UINT create_unique(std::u16string_view dir, LPCWSTR prefix, std::u16string* name) {
    UINT number = UINT(std::time(nullptr));
    // These 0x10000 steps visit each 16-bit number once; 0 is skipped because it is the failure
    // result.
    for (UINT tries = 0; tries < 0x10000; ++tries) {
        number = (number + 1) & 0xFFFF;
        if (number == 0)
            continue;
        *name = temp_name(dir, prefix, number);
        // CREATE_NEW tests for the name and claims it in one step. The empty file stays on disk
        // after closing and keeps the name reserved.
        HANDLE file = CreateFileW(name->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return number;
        }
        // Only a taken name is worth another number; any other error ends the search and stays as
        // the last error.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return 0;
    }
    return 0;
}

} // namespace

DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                              LPWSTR* lpFilePart) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(lpFileName ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string full = full_path(wview(lpFileName));
    DWORD length = copy_out(full, nBufferLength, lpBuffer);
    // The length equals the text's size only when copy_out has copied. Otherwise it is one more,
    // and *lpFilePart is left untouched, as there is no text in the buffer to point into.
    if (lpFilePart && length == full.size()) {
        size_t cut = full.find_last_of(u"\\/");
        // In "C:\dir\" nothing follows the last separator, so there is no file part.
        bool has_name = cut != full.npos && cut + 1 < full.size();
        *lpFilePart = has_name ? lpBuffer + cut + 1 : nullptr;
    }
    return length;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
    return copy_out(current_directory(), nBufferLength, lpBuffer);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
    std::filesystem::path host;
    struct stat st {};
    if (!stat_of(lpPathName, &host, &st, true))
        return FALSE;
    if (!S_ISDIR(st.st_mode))
        return fail_with(ERROR_DIRECTORY);
    return ::chdir(host.c_str()) == 0 ? TRUE : fail_with_errno(host);
}

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    return copy_out(temp_directory(), nBufferLength, lpBuffer);
}

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                             LPWSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto dir = wview(lpPathName);
    // Leaves room for a separator, an 11-character name and the terminator: 246 + 1 + 11 + 1 =
    // 259, within MAX_PATH (260), so the copy_out below fits.
    if (dir.size() > MAX_PATH - 14) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    std::u16string name;
    // Only the low 16 bits enter the name. A nonzero uUnique just forms the name and creates no
    // file; with 0, create_unique picks a number and creates the file.
    UINT number = uUnique & 0xFFFF;
    if (uUnique)
        name = temp_name(dir, lpPrefixString, number);
    else if (!(number = create_unique(dir, lpPrefixString, &name)))
        return 0;
    copy_out(name, MAX_PATH, lpTempFileName);
    return number;
}
