// VariantChangeType: conversions between empty, numbers, booleans and text.
#include <oleauto.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// A number read from a VARIANT: whole numbers exactly, others as double.
struct Number {
    // Selects the valid field: value when true and big is false, uvalue when big is true, and real
    // alone when false. real is filled in every case, so conversions to floating point and to
    // boolean can read it without looking at the others.
    bool whole;
    long long value;           // whole, signed
    unsigned long long uvalue; // whole and above LLONG_MAX
    bool big;                  // uvalue holds it
    double real;
};

Number whole(long long v) {
    return {true, v, 0, false, double(v)};
}

// Tries the boolean words, then a whole number, then a floating one. "12" stays an exact whole
// number, "1.5" stops strtoll at the point and goes on to strtod, and "12x" fails both with a type
// mismatch.
HRESULT parse(BSTR text, Number* out) {
    std::string narrow;
    for (UINT i = 0, n = SysStringLen(text); i < n; ++i) {
        // Beyond this check each character fits in one byte, so the narrowing below loses nothing.
        if (text[i] > 0x7F)
            return DISP_E_TYPEMISMATCH;
        narrow.push_back(char(text[i]));
    }
    if (narrow == "True" || narrow == "true") {
        *out = whole(-1);
        return S_OK;
    }
    if (narrow == "False" || narrow == "false") {
        *out = whole(0);
        return S_OK;
    }
    const char* begin = narrow.c_str();
    while (*begin == ' ')
        ++begin;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    // All three tests matter: some digits were read, nothing follows them, and the value did not
    // overflow. errno is cleared before each call because the library functions set it on error
    // but do not reset it on success.
    if (end != begin && *end == 0 && errno == 0) {
        *out = whole(v);
        return S_OK;
    }
    errno = 0;
    const double d = std::strtod(begin, &end);
    if (end == begin || *end != 0)
        return DISP_E_TYPEMISMATCH;
    if (errno == ERANGE)
        return DISP_E_OVERFLOW;
    *out = {false, 0, 0, false, d};
    return S_OK;
}

// Brings every convertible type to one Number, so each target type needs only one conversion from
// it. An empty variant reads as 0; types without a case, such as VT_UNKNOWN and VT_ERROR, are a
// type mismatch.
HRESULT read(const VARIANT& v, Number* out) {
    switch (v.vt) {
    case VT_EMPTY:
        *out = whole(0);
        return S_OK;
    case VT_I1:
        *out = whole(v.cVal);
        return S_OK;
    case VT_UI1:
        *out = whole(v.bVal);
        return S_OK;
    case VT_I2:
        *out = whole(v.iVal);
        return S_OK;
    case VT_UI2:
        *out = whole(v.uiVal);
        return S_OK;
    case VT_I4:
        *out = whole(v.lVal);
        return S_OK;
    case VT_UI4:
        *out = whole(v.ulVal);
        return S_OK;
    case VT_INT:
        *out = whole(v.intVal);
        return S_OK;
    case VT_UINT:
        *out = whole(v.uintVal);
        return S_OK;
    case VT_I8:
        *out = whole(v.llVal);
        return S_OK;
    // Only values above LLONG_MAX take the unsigned form: 9223372036854775807 is an ordinary whole
    // number, 9223372036854775808 is a big one.
    case VT_UI8:
        *out = v.ullVal > (unsigned long long)std::numeric_limits<long long>::max()
                   ? Number{true, 0, v.ullVal, true, double(v.ullVal)}
                   : whole((long long)v.ullVal);
        return S_OK;
    // Any non-zero boolean becomes -1, the numeric value of VARIANT_TRUE, so True converts to -1
    // and not to 1.
    case VT_BOOL:
        *out = whole(v.boolVal ? -1 : 0);
        return S_OK;
    case VT_R4:
        *out = {false, 0, 0, false, v.fltVal};
        return S_OK;
    case VT_R8:
        *out = {false, 0, 0, false, v.dblVal};
        return S_OK;
    case VT_BSTR:
        return parse(v.bstrVal, out);
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The number as a whole number in [lo, hi], rounded half to even.
template <class T> HRESULT to_whole(const Number& n, T* out) {
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    if (n.big) {
        // A big value exceeds every signed type, so among the targets only the unsigned 64-bit one
        // can hold it.
        if (std::is_signed_v<T> || n.uvalue > (unsigned long long)hi)
            return DISP_E_OVERFLOW;
        *out = T(n.uvalue);
        return S_OK;
    }
    long long v = n.value;
    if (!n.whole) {
        const double r = std::nearbyint(n.real); // the default mode rounds half to even
        // Rejects NaN and infinities, and keeps the value inside the 64-bit signed range of about
        // 9.22e18, outside which the cast below would be undefined.
        if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18)
            return DISP_E_OVERFLOW;
        v = (long long)r;
    }
    // The sign decides which limit applies, so signed and unsigned values are never compared
    // directly. For an 8-bit unsigned target -1 overflows and 255 fits; for a signed one 200
    // overflows, being above 127. 2.5 arrives here as 2 and 3.5 as 4.
    if (v < 0 ? (std::is_unsigned_v<T> || v < (long long)lo)
              : (unsigned long long)v > (unsigned long long)hi)
        return DISP_E_OVERFLOW;
    *out = T(v);
    return S_OK;
}

std::u16string text_of(const Number& n, VARTYPE from, USHORT flags) {
    // Without the flag a boolean is written as its number, "-1" or "0".
    if (from == VT_BOOL && (flags & VARIANT_ALPHABOOL))
        return n.value ? u"True" : u"False";
    char buffer[64];
    if (n.big)
        std::snprintf(buffer, sizeof buffer, "%llu", n.uvalue);
    else if (n.whole)
        std::snprintf(buffer, sizeof buffer, "%lld", n.value);
    else
        std::snprintf(buffer, sizeof buffer, "%.*G", from == VT_R4 ? 7 : 15, n.real);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// Builds the result in *out without touching the caller's destination. The special cases come
// before read: an equal type is a plain copy, which is the only way a VT_UNKNOWN or VT_NULL gets
// through to its own type, and a VT_EMPTY target accepts any source.
HRESULT convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
    VariantInit(out);
    if (src.vt == vt)
        return VariantCopy(out, &src);
    if (vt == VT_EMPTY)
        return S_OK;
    if (vt == VT_NULL || src.vt == VT_NULL)
        return DISP_E_TYPEMISMATCH;
    // Must precede read, which would turn empty into 0 and so give the text "0".
    if (src.vt == VT_EMPTY && vt == VT_BSTR) {
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(u"", 0);
        return out->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    Number n;
    HRESULT hr = read(src, &n);
    if (FAILED(hr))
        return hr;
    // Set before the conversion, so after an overflow out can carry a numeric type with no valid
    // value. The caller drops it on failure.
    out->vt = vt;
    switch (vt) {
    case VT_I1:
        return to_whole(n, &out->cVal);
    case VT_UI1:
        return to_whole(n, &out->bVal);
    case VT_I2:
        return to_whole(n, &out->iVal);
    case VT_UI2:
        return to_whole(n, &out->uiVal);
    case VT_I4:
        return to_whole(n, &out->lVal);
    case VT_UI4:
        return to_whole(n, &out->ulVal);
    case VT_INT:
        return to_whole(n, &out->intVal);
    case VT_UINT:
        return to_whole(n, &out->uintVal);
    case VT_I8:
        return to_whole(n, &out->llVal);
    case VT_UI8:
        return to_whole(n, &out->ullVal);
    case VT_R8:
        out->dblVal = n.real;
        return S_OK;
    case VT_R4:
        // A double such as 1e39 is beyond the float range and is refused before the cast.
        if (std::fabs(n.real) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        out->fltVal = float(n.real);
        return S_OK;
    case VT_BOOL:
        out->boolVal = n.real != 0 || n.big ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case VT_BSTR: {
        const std::u16string text = text_of(n, src.vt, flags);
        out->bstrVal = SysAllocStringLen(text.c_str(), UINT(text.size()));
        return out->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    default:
        // Takes back the type set above, because no value was stored for it.
        out->vt = VT_EMPTY;
        return DISP_E_BADVARTYPE;
    }
}

} // namespace

// The result is complete before the destination is cleared. This lets source and destination be
// the same variant, and leaves the destination unchanged when the conversion fails.
HRESULT WINAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                                 VARTYPE vt) {
    if (!pvargDest || !pvarSrc)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr = convert(*pvarSrc, wFlags, vt, &result);
    if (FAILED(hr)) {
        if (result.vt == VT_BSTR || result.vt == VT_UNKNOWN)
            VariantClear(&result);
        return hr;
    }
    VariantClear(pvargDest);
    *pvargDest = result;
    return S_OK;
}
