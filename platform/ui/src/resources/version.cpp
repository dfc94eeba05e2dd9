// Version information: a module's version resource, found by the module's file name, and the
// path queries into it.
#include "resource_registry.h"

#include "velm/win32/text.h"

#include <cstring>
#include <filesystem>
#include <optional>

namespace velm::ui {
namespace {

// The version resource of the loaded module whose file is `path`.
std::basic_string_view<unsigned char> version_of(LPCWSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    // With the error code overload, a file that can't be compared counts as no match instead of
    // throwing, and the loop goes on to the next module.
    std::error_code ec;
    std::filesystem::path wanted(win32::to_utf8(path));
    for (HMODULE module : resource_modules()) {
        WCHAR name[4096];
        DWORD n = GetModuleFileNameW(module, name, 4096);
        // A result of 4096 means the name was cut off, so the module is skipped rather than
        // compared by a partial path.
        if (n == 0 || n >= 4096)
            continue;
        if (std::filesystem::equivalent(std::filesystem::path(win32::to_utf8(name)), wanted, ec))
            return resource_data(module, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO));
    }
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return {};
}

// A view into the version block: the pointers refer to the caller's memory and own nothing.
// `length` is in bytes, while `value_length` counts characters when `type` is 1 and bytes
// otherwise.
struct Node {
    const unsigned char* start;
    WORD length;
    WORD value_length;
    WORD type;
    const WCHAR* key;
    const unsigned char* value;
    const unsigned char* children;
};

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays.
size_t align4(size_t n) {
    return (n + 3) & ~size_t(3);
}

WORD word_at(const unsigned char* p) {
    return WORD(p[0] | (p[1] << 8));
}

// The node at `p`, checked against `end`.
std::optional<Node> node_at(const unsigned char* base, const unsigned char* p,
                            const unsigned char* end) {
    if (end - p < 6)
        return std::nullopt;
    Node n{
        p,       word_at(p), word_at(p + 2), word_at(p + 4), reinterpret_cast<const WCHAR*>(p + 6),
        nullptr, nullptr};
    // Refusing lengths under the six header bytes also guarantees that a walk over siblings moves
    // forward with each node.
    if (n.length < 6 || n.length > end - p)
        return std::nullopt;
    const unsigned char* node_end = p + n.length;
    const unsigned char* k = p + 6;
    while (k + 2 <= node_end && word_at(k))
        k += 2;
    if (k + 2 > node_end)
        return std::nullopt;
    // Padding is counted from the start of the block, not from the memory address. A root with the
    // key VS_VERSION_INFO has 6 header bytes and 32 key bytes, so its value starts at 40; with a
    // 52-byte value the children start at 92.
    n.value = base + align4(size_t(k + 2 - base));
    size_t value_bytes = n.type == 1 ? size_t(n.value_length) * 2 : n.value_length;
    if (n.value + value_bytes > node_end)
        return std::nullopt;
    // Rounding up can put this past the node's end when there are no children. The `end - p < 6`
    // test then ends the child walk.
    n.children = base + align4(size_t(n.value + value_bytes - base));
    return n;
}

// Compares without regard to case for a to z only. `key` ends at its zero and `part` at its size,
// and both must end together, so a mere prefix doesn't match.
bool same_key(const WCHAR* key, std::u16string_view part) {
    size_t i = 0;
    for (; key[i]; ++i) {
        if (i >= part.size())
            return false;
        auto a = key[i], b = part[i];
        if (a >= u'a' && a <= u'z')
            a = WCHAR(a - 32);
        if (b >= u'a' && b <= u'z')
            b = char16_t(b - 32);
        if (a != b)
            return false;
    }
    return i == part.size();
}

} // namespace
} // namespace velm::ui

using namespace velm::ui;

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle)
        *lpdwHandle = 0;
    // Zero means failure.
    return DWORD(version_of(lptstrFilename).size());
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    auto data = version_of(lptstrFilename);
    if (data.empty())
        return FALSE;
    if (!lpData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A short buffer still gets the first `dwLen` bytes before the call fails.
    std::memcpy(lpData, data.data(), std::min<size_t>(dwLen, data.size()));
    if (dwLen < data.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

// "\" is the fixed record; "\StringFileInfo\040904b0\ProductName" and
// "\VarFileInfo\Translation" walk the blocks by key.
BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer || !puLen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* base = static_cast<const unsigned char*>(pBlock);
    // The caller passes no block size, so the root's own length word bounds the walk. The block
    // must be at least that long.
    auto root = node_at(base, base, base + word_at(base));
    if (!root)
        return FALSE;
    Node current = *root;
    std::u16string_view path(lpSubBlock);
    // Each round takes one key and descends to the child that has it: "\VarFileInfo\Translation"
    // first looks for VarFileInfo among the root's children, then for Translation among that
    // node's. A path of backslashes only, or an empty one, stays at the root.
    while (!path.empty()) {
        while (!path.empty() && path.front() == u'\\')
            path.remove_prefix(1);
        if (path.empty())
            break;
        auto part = path.substr(0, path.find(u'\\'));
        path.remove_prefix(part.size());
        const unsigned char* end = current.start + current.length;
        std::optional<Node> found;
        // A node's length leaves out the padding after it, so the next sibling is at the aligned
        // end of this one. The walk stops at the first position that holds no valid node.
        for (auto child = node_at(base, current.children, end); child;
             child = node_at(base, base + align4(size_t(child->start + child->length - base)), end))
            if (same_key(child->key, part)) {
                found = child;
                break;
            }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            *puLen = 0;
            return FALSE;
        }
        current = *found;
    }
    *lplpBuffer = const_cast<unsigned char*>(current.value);
    *puLen = current.value_length;
    // An empty value is a success for a named node but a failure for the root. The returned
    // pointer leads into `pBlock` and lasts only as long as that does.
    return current.value_length > 0 || current.start != base;
}
