// BSTR: a length in bytes, the characters, a terminator; the pointer names the characters.
#include <oleauto.h>

#include <cstdlib>
#include <cstring>

namespace {

// Builds each string in one malloc block and finds its length again by stepping back from the
// characters to the prefix. SysAllocString measures its input and leaves the block to
// SysAllocStringLen; the length and free functions rely on that layout, so a plain character
// pointer must not reach them.
constexpr size_t kPrefix = sizeof(DWORD);

DWORD* header(BSTR s) {
    return reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(s) - kPrefix);
}

} // namespace

BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    const size_t bytes = size_t(ui) * sizeof(OLECHAR);
    // The byte count has to fit the DWORD prefix.
    if (bytes > 0xFFFFFFF0u)
        return nullptr;
    auto* block = static_cast<BYTE*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    *reinterpret_cast<DWORD*>(block) = DWORD(bytes);
    BSTR s = reinterpret_cast<BSTR>(block + kPrefix);
    if (strIn)
        std::memcpy(s, strIn, bytes);
    else
        std::memset(s, 0, bytes);
    // The terminator is not counted: "ab" stores 4 bytes and SysStringLen answers 2.
    s[ui] = 0;
    return s;
}

BSTR WINAPI SysAllocString(const OLECHAR* psz) {
    if (!psz)
        return nullptr;
    UINT n = 0;
    while (psz[n])
        ++n;
    return SysAllocStringLen(psz, n);
}

void WINAPI SysFreeString(BSTR bstrString) {
    if (bstrString)
        std::free(header(bstrString));
}

UINT WINAPI SysStringByteLen(BSTR bstr) {
    return bstr ? *header(bstr) : 0;
}

UINT WINAPI SysStringLen(BSTR pbstr) {
    return SysStringByteLen(pbstr) / sizeof(OLECHAR);
}
