// LoadStringW: string tables hold blocks of sixteen counted strings.
#include "resource_registry.h"

#include <algorithm>

using namespace velm::ui;

// String ids map to a block and a slot in it: id 35 is in block (35 >> 4) + 1 = 3, slot 35 & 15 =
// 3. Slots have no index, so the ones before it are walked by their counts.
int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto data = resource_data(hInstance, RT_STRING, MAKEINTRESOURCEW((uID >> 4) + 1));
    const WCHAR* text = nullptr;
    size_t length = 0;
    size_t offset = 0; // in words
    auto word = [&](size_t at) { return WCHAR(data[at * 2] | (data[at * 2 + 1] << 8)); };
    for (UINT i = 0; (offset + 1) * 2 <= data.size(); ++i) {
        size_t count = word(offset);
        // A count that runs past the resource ends the walk, and the string then counts as not
        // found.
        if ((offset + 1 + count) * 2 > data.size())
            break;
        if (i == (uID & 15)) {
            text = reinterpret_cast<const WCHAR*>(data.data()) + offset + 1;
            length = count;
            break;
        }
        offset += 1 + count;
    }
    // The text is counted, not zero-terminated, so the returned length is its only end. A missing
    // string stores null and returns 0.
    if (cchBufferMax == 0) { // the caller gets a pointer to the read-only text
        *reinterpret_cast<const WCHAR**>(lpBuffer) = text;
        return int(length);
    }
    // An empty slot also returns 0, but only a missing one sets the last error.
    if (!text || length == 0) {
        lpBuffer[0] = 0;
        if (!text)
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    size_t copied = std::min(length, size_t(cchBufferMax - 1));
    std::copy(text, text + copied, lpBuffer);
    lpBuffer[copied] = 0;
    return int(copied);
}
