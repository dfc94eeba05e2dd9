// FindFirstFileW/FindNextFileW/FindClose: a snapshot of the matching directory entries.
#include "fileapi.h"

#include "file_attributes.h"
#include "file_errors.h"
#include "path_case.h"
#include "path_resolve.h"
#include "velm/win32/object.h"
#include "velm/win32/paths.h"
#include "velm/win32/text.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

using namespace velm::win32;

namespace {

// The entries still to be returned by one search. They are collected up front, so later changes to
// the directory do not affect a running search.
class FindObject : public Object {
public:
    explicit FindObject(std::vector<WIN32_FIND_DATAW> entries) : entries_(std::move(entries)) {}

    bool next(WIN32_FIND_DATAW* data) {
        // Threads sharing the handle each get a different entry, as the index is read and advanced
        // under the lock.
        std::lock_guard guard(lock_);
        if (next_ == entries_.size())
            return false;
        *data = entries_[next_++];
        return true;
    }

private:
    std::mutex lock_;
    std::vector<WIN32_FIND_DATAW> entries_;
    size_t next_ = 0;
};

// '*' matches any run of characters, '?' any one; case-insensitive.
bool matches(std::u16string_view pattern, std::u16string_view name) {
    // By Windows custom this pattern also matches names without a dot.
    if (pattern == u"*.*")
        pattern = u"*";
    // Greedy matching that backtracks to the latest star only. With "a*c" and "abcc", the star
    // first takes nothing; at 'b' it grows by one, 'c' then matches, but a character is left over,
    // so it grows again and the last 'c' completes the match.
    size_t p = 0, n = 0, star = std::u16string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || fold_case(pattern[p]) == fold_case(name[n]))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

WIN32_FIND_DATAW entry_of(const std::u16string& name, const struct stat& st) {
    WIN32_FIND_DATAW data{};
    auto info = attribute_data_of(st);
    data.dwFileAttributes = info.dwFileAttributes;
    data.ftCreationTime = info.ftCreationTime;
    data.ftLastAccessTime = info.ftLastAccessTime;
    data.ftLastWriteTime = info.ftLastWriteTime;
    data.nFileSizeHigh = info.nFileSizeHigh;
    data.nFileSizeLow = info.nFileSizeLow;
    // Longer names are cut; the zeroed structure supplies the terminator in the last unit.
    size_t length = std::min(name.size(), size_t(MAX_PATH - 1));
    std::memcpy(data.cFileName, name.data(), length * sizeof(WCHAR));
    return data;
}

bool is_root(std::u16string_view dir) {
    // Either the host root or a drive root such as C:\, which is exactly three units long.
    return dir == u"/" || (dir.size() == 3 && dir[1] == u':' && dir[2] == u'\\');
}

// The matching entries of a directory in case-insensitive name order; false with errno.
bool list(const std::filesystem::path& host, std::u16string_view pattern, bool root,
          std::vector<WIN32_FIND_DATAW>* entries) {
    DIR* dir = ::opendir(host.c_str());
    if (!dir)
        return false;
    std::vector<std::pair<std::u16string, WIN32_FIND_DATAW>> found;
    while (dirent* e = ::readdir(dir)) {
        std::u16string name = to_utf16(e->d_name);
        bool dots = name == u"." || name == u"..";
        struct stat st {};
        auto path = host / e->d_name;
        // Root directories list no dot entries. stat follows symbolic links, and the lstat
        // fallback keeps a dangling link in the listing; an entry that fails both is skipped.
        if ((dots && root) || !matches(pattern, name) ||
            (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0))
            continue;
        // The folded name is the sort key, while the entry itself keeps the original spelling.
        std::u16string key;
        for (char16_t c : name)
            key += fold_case(c);
        found.emplace_back(std::move(key), entry_of(name, st));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& f : found)
        entries->push_back(f.second);
    return true;
}

} // namespace

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    if (!lpFindFileData || !lpFileName || !*lpFileName) {
        fail_with(lpFindFileData ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string full = full_path(wview(lpFileName));
    size_t cut = full.find_last_of(u"\\/");
    std::u16string dir = full.substr(0, cut + 1);
    std::u16string pattern = full.substr(cut + 1);
    std::vector<WIN32_FIND_DATAW> entries;
    auto host = map_path(dir);
    // list fails only when opendir does, and errno must be read before another call can change it.
    if (!list(host, pattern, is_root(dir), &entries)) {
        fail_with(errno == ENOENT || errno == ENOTDIR ? DWORD(ERROR_PATH_NOT_FOUND)
                                                      : file_error(errno, host));
        return INVALID_HANDLE_VALUE;
    }
    // A path ending in a separator leaves an empty pattern, which names no entry.
    if (entries.empty() || pattern.empty()) {
        fail_with(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = entries.front();
    // The first entry goes straight to the caller, so the handle holds the rest, possibly none;
    // the first FindNextFileW then reports ERROR_NO_MORE_FILES.
    entries.erase(entries.begin());
    HANDLE handle = insert_handle(std::make_shared<FindObject>(std::move(entries)));
    // Callers test for INVALID_HANDLE_VALUE, so a null handle is translated.
    return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    auto find = lookup_handle_as<FindObject>(hFindFile);
    if (!find)
        return fail_with(ERROR_INVALID_HANDLE);
    if (!lpFindFileData)
        return fail_with(ERROR_INVALID_PARAMETER);
    return find->next(lpFindFileData) ? TRUE : fail_with(ERROR_NO_MORE_FILES);
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    // The type is checked before removal, so that a handle to another kind of object is not closed
    // by mistake.
    if (!lookup_handle_as<FindObject>(hFindFile) || !remove_handle(hFindFile))
        return fail_with(ERROR_INVALID_HANDLE);
    return TRUE;
}
