// Number parsing on WCHAR: the wcstol family, _wtoi and wcstod.
#include "velm_crt.h"
#include "velm/win32/format.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// Matches the blank and the codes 9 to 13 whatever the current locale is.
bool is_space(WCHAR c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Letters of either case continue after 9, so 'f' is 15 and 'Z' is 35. The caller compares the
// result with its base.
int digit_value(WCHAR c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than the highest base, 36, so the terminator and every other non-digit end the digit
    // loop.
    return 99;
}

// The sign is kept apart from the magnitude, so that each target type can apply its own range
// check.
struct Parsed {
    uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false; // the magnitude exceeds 64 bits
    const WCHAR* end = nullptr;
};

// strtoull's grammar: white space, a sign, a base prefix, digits. No digits: end = s.
Parsed parse(const WCHAR* s, int base) {
    Parsed r;
    r.end = s;
    const WCHAR* p = s;
    while (is_space(*p))
        ++p;
    if (*p == '+' || *p == '-')
        r.negative = *p++ == '-';
    // The prefix counts only when a hex digit follows: "0xg" parses as 0 with the end at 'x'. The
    // short-circuit order also keeps the look-ahead from passing the terminator.
    bool hex_prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16;
    if ((base == 0 || base == 16) && hex_prefix) {
        base = 16;
        p += 2;
    } else if (base == 0) {
        // The leading 0 is not skipped. It is read as an octal digit, so a plain "0" still counts
        // as a number.
        base = p[0] == '0' ? 8 : 10;
    }
    const WCHAR* digits = p;
    for (int d; (d = digit_value(*p)) < base; ++p) {
        // Tests before multiplying. With magnitude 1844674407370955161 in base 10, a next digit 5
        // just fits and 6 overflows. The loop runs on after an overflow so that the end still
        // lands behind the last digit.
        if (r.magnitude > (UINT64_MAX - d) / base)
            r.overflow = true;
        else
            r.magnitude = r.magnitude * base + d;
    }
    if (p != digits)
        r.end = p;
    return r;
}

void set_end(WCHAR** end, const WCHAR* at) {
    if (end)
        *end = const_cast<WCHAR*>(at);
}

bool valid_base(int base) {
    return base == 0 || (base >= 2 && base <= 36);
}

// Parses s, or fails with EINVAL (end = s) for a NULL text or a bad base.
std::optional<Parsed> parse_checked(const WCHAR* s, WCHAR** end, int base) {
    if (!s || !valid_base(base)) {
        set_end(end, s);
        errno = EINVAL;
        return std::nullopt;
    }
    Parsed r = parse(s, base);
    set_end(end, r.end);
    return r;
}

template <class T> T to_signed(const WCHAR* s, WCHAR** end, int base) {
    auto r = parse_checked(s, end, base);
    if (!r)
        return 0;
    using U = std::make_unsigned_t<T>;
    // The negative side reaches one further: a 32-bit T allows 2147483647, but 2147483648 after a
    // minus sign.
    uint64_t limit = r->negative ? uint64_t(U(std::numeric_limits<T>::max()) + 1)
                                 : uint64_t(std::numeric_limits<T>::max());
    if (r->overflow || r->magnitude > limit) {
        errno = ERANGE;
        return r->negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
    // Negates in the unsigned type, since the magnitude of the minimum does not fit in T.
    return r->negative ? T(U(0) - U(r->magnitude)) : T(r->magnitude);
}

template <class T> T to_unsigned(const WCHAR* s, WCHAR** end, int base) {
    auto r = parse_checked(s, end, base);
    if (!r)
        return 0;
    // The range check ignores the sign. A negative number in range wraps without an error, so "-1"
    // gives the type's maximum, and one out of range gives the maximum with ERANGE.
    if (r->overflow || r->magnitude > std::numeric_limits<T>::max()) {
        errno = ERANGE;
        return std::numeric_limits<T>::max();
    }
    return r->negative ? T(T(0) - T(r->magnitude)) : T(r->magnitude);
}

} // namespace

LONG wcstol(const WCHAR* s, WCHAR** end, int base) {
    return to_signed<LONG>(s, end, base);
}
ULONG wcstoul(const WCHAR* s, WCHAR** end, int base) {
    return to_unsigned<ULONG>(s, end, base);
}
LONGLONG _wcstoi64(const WCHAR* s, WCHAR** end, int base) {
    return to_signed<LONGLONG>(s, end, base);
}
ULONGLONG _wcstoui64(const WCHAR* s, WCHAR** end, int base) {
    return to_unsigned<ULONGLONG>(s, end, base);
}
int _wtoi(const WCHAR* s) {
    return to_signed<int>(s, nullptr, 10);
}
LONG _wtol(const WCHAR* s) {
    return to_signed<LONG>(s, nullptr, 10);
}

double wcstod(const WCHAR* s, WCHAR** end) {
    if (!s) {
        set_end(end, s);
        errno = EINVAL;
        return 0;
    }
    // A number is ASCII: parse the ASCII prefix narrow, where one byte is one character.
    std::string ascii;
    for (const WCHAR* p = s; *p && *p < 0x80; ++p)
        ascii += static_cast<char>(*p);
    char* narrow_end = nullptr;
    // The explicit locale keeps the decimal point independent of the process locale.
    double value = strtod_l(ascii.c_str(), &narrow_end, velm::win32::c_locale());
    // The narrow offset applies to the wide text unchanged. When nothing was converted it is 0,
    // and the end is s.
    set_end(end, s + (narrow_end - ascii.c_str()));
    return value;
}
