// RegGetValueW: a typed read with terminated strings and optional expansion of %NAME%.
#include "winreg.h"

#include "registry_store.h"
#include "velm/win32/text.h"

#include <cstdlib>
#include <cstring>

using namespace velm::win32;
using namespace velm::win32::registry;

namespace {

// Each known type has one bit of its own, so RegGetValueW can test it against the caller's mask
// with a single AND. A type not listed gives 0, which matches no mask.
DWORD type_flag(DWORD type) {
    switch (type) {
    case REG_NONE:
        return RRF_RT_REG_NONE;
    case REG_SZ:
        return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ:
        return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY:
        return RRF_RT_REG_BINARY;
    case REG_DWORD:
        return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ:
        return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD:
        return RRF_RT_REG_QWORD;
    default:
        return 0;
    }
}

// The division drops an odd last byte: 5 bytes give 2 units. Empty data skips the copy, since its
// pointer may be null.
std::u16string as_text(const std::vector<BYTE>& data) {
    std::u16string text(data.size() / sizeof(WCHAR), u'\0');
    if (!text.empty())
        std::memcpy(text.data(), data.data(), text.size() * sizeof(WCHAR));
    return text;
}

std::vector<BYTE> as_bytes(const std::u16string& text) {
    auto* p = reinterpret_cast<const BYTE*>(text.data());
    return {p, p + text.size() * sizeof(WCHAR)};
}

// Replaces %NAME% by the environment variable; unknown names stay as written.
std::u16string expand(std::u16string_view text) {
    std::u16string out;
    while (!text.empty()) {
        size_t open = text.find(u'%');
        // Without a first percent sign the second search is skipped, because npos + 1 would wrap
        // to 0.
        size_t close = open == text.npos ? text.npos : text.find(u'%', open + 1);
        if (close == text.npos)
            break;
        out += text.substr(0, open);
        std::string name = to_utf8(text.substr(open + 1, close - open - 1));
        // "%%" holds an empty name, which is not looked up and stays as the two signs.
        const char* env = name.empty() ? nullptr : std::getenv(name.c_str());
        out += env ? to_utf16(env) : std::u16string(text.substr(open, close - open + 1));
        // In "a%HOME%b" open is 1 and close is 6, so 7 units go and "b" is left for the next
        // round.
        text.remove_prefix(close + 1);
    }
    return out + std::u16string(text);
}

// String data as RegGetValue returns it: terminated once (REG_SZ) or twice (REG_MULTI_SZ).
std::u16string terminated(std::u16string text, DWORD type) {
    if (text.empty() || text.back() != u'\0')
        text += u'\0';
    // An empty REG_MULTI_SZ has one terminator by now and gets its second here; "ab" becomes "ab"
    // and two nulls.
    if (type == REG_MULTI_SZ && (text.size() < 2 || text[text.size() - 2] != u'\0'))
        text += u'\0';
    return text;
}

} // namespace

LSTATUS WINAPI RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags,
                            LPDWORD pdwType, PVOID pvData, LPDWORD pcbData) {
    bool expand_wanted = !(dwFlags & RRF_NOEXPAND);
    // A buffer needs a size and the mask must name a type. REG_EXPAND_SZ cannot be asked for
    // together with expansion, which turns such a value into REG_SZ.
    if ((pvData && !pcbData) || !(dwFlags & RRF_RT_ANY) ||
        ((dwFlags & RRF_RT_REG_EXPAND_SZ) && expand_wanted))
        return ERROR_INVALID_PARAMETER;
    KeyId key = 0;
    Value value;
    LSTATUS result = detail::open_relative(hkey, lpSubKey, &key);
    if (result == ERROR_SUCCESS)
        result = query_value(key, wview(lpValue), &value);
    // Expansion comes before the type check, so an expanded value is matched against the REG_SZ
    // bit.
    if (result == ERROR_SUCCESS && value.type == REG_EXPAND_SZ && expand_wanted) {
        value.type = REG_SZ;
        value.data = as_bytes(expand(as_text(value.data)));
    }
    if (result == ERROR_SUCCESS && !(type_flag(value.type) & dwFlags))
        result = ERROR_UNSUPPORTED_TYPE;
    // Terminators are added before the copy, so they count in the size that copy_data works with.
    if (result == ERROR_SUCCESS &&
        (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ))
        value.data = as_bytes(terminated(as_text(value.data), value.type));
    if (result == ERROR_SUCCESS && pdwType)
        *pdwType = value.type;
    // The buffer's size is kept here because copy_data gets the pointer to it; zeroing on failure
    // needs the size the caller passed in.
    DWORD room = pcbData ? *pcbData : 0;
    if (result == ERROR_SUCCESS)
        result = detail::copy_data(value.data, static_cast<LPBYTE>(pvData), pcbData);
    if (result != ERROR_SUCCESS && pvData && (dwFlags & RRF_ZEROONFAILURE))
        std::memset(pvData, 0, room);
    return result;
}
