#include "format.h"

#include "velm_crt.h"

#include <vector>

namespace velm::kernel {
namespace {

int print_one(char* buffer, size_t count, const char* spec, ...) {
    va_list args;
    va_start(args, spec);
    int n = _vsnprintf(buffer, count, spec, args);
    va_end(args);
    return n;
}

int print_one(WCHAR* buffer, size_t count, const WCHAR* spec, ...) {
    va_list args;
    va_start(args, spec);
    int n = _vsnwprintf(buffer, count, spec, args);
    va_end(args);
    return n;
}

// Formats one conversion through the CRT, growing the buffer until the text fits.
template <class C, class T>
void append_one(std::basic_string<C>& out, const std::basic_string<C>& spec, T value) {
    std::vector<C> buffer(128);
    for (;;) {
        int n = print_one(buffer.data(), buffer.size(), spec.c_str(), value);
        if (n >= 0 && (size_t)n < buffer.size()) {
            out.append(buffer.data(), (size_t)n);
            return;
        }
        if (buffer.size() >= (1u << 20))
            return;
        buffer.resize(buffer.size() * 4);
    }
}

template <class C> void append_counted_string(std::basic_string<C>& out, const void* p, bool wide) {
    if (!p) {
        for (const char* s = "(null)"; *s; ++s)
            out.push_back((C)*s);
        return;
    }
    if (wide) {
        auto* us = static_cast<const UNICODE_STRING*>(p);
        for (USHORT i = 0; us->Buffer && i < us->Length / 2; i++)
            out.push_back((C)us->Buffer[i]);
    } else {
        auto* as = static_cast<const ANSI_STRING*>(p);
        for (USHORT i = 0; as->Buffer && i < as->Length; i++)
            out.push_back((C)(unsigned char)as->Buffer[i]);
    }
}

enum class Size { Default, Char, Short, Long, LongLong, Ptr, LongDouble, Wide };

template <class C> std::basic_string<C> format(const C* fmt, va_list args) {
    std::basic_string<C> out;
    va_list ap;
    va_copy(ap, args);
    const C* p = fmt;
    while (*p) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        std::basic_string<C> spec(1, '%');
        ++p;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0')
            spec.push_back(*p++);
        // A '*' takes its number from the arguments; a negative width reads as the '-' flag,
        // a negative precision as none at all.
        auto number = [&](const char* lead, bool negative_is_none) {
            std::string digits;
            if (*p == '*') {
                int v = va_arg(ap, int);
                ++p;
                if (v < 0 && negative_is_none)
                    return;
                digits = std::to_string(v);
            } else {
                while (*p >= '0' && *p <= '9')
                    digits.push_back((char)*p++);
            }
            for (const char* c = lead; *c; ++c)
                spec.push_back((C)*c);
            for (char c : digits)
                spec.push_back((C)c);
        };
        number("", false);
        if (*p == '.') {
            ++p;
            number(".", true);
        }
        Size size = Size::Default;
        for (;;) {
            if (*p == 'h') {
                size = size == Size::Short ? Size::Char : Size::Short;
            } else if (*p == 'l') {
                size = size == Size::Long ? Size::LongLong : Size::Long;
            } else if (*p == 'L') {
                size = Size::LongDouble;
            } else if (*p == 'w') {
                size = Size::Wide;
            } else if (*p == 'z' || *p == 'j' || *p == 't') {
                size = Size::Ptr;
            } else if (*p == 'I') {
                if (p[1] == '6' && p[2] == '4') {
                    spec += (C)'I';
                    spec += (C)'6';
                    spec += (C)'4';
                    p += 3;
                    size = Size::LongLong;
                    continue;
                }
                if (p[1] == '3' && p[2] == '2') {
                    spec += (C)'I';
                    spec += (C)'3';
                    spec += (C)'2';
                    p += 3;
                    size = Size::Default;
                    continue;
                }
                size = Size::Ptr;
            } else {
                break;
            }
            spec.push_back(*p++);
        }
        C conv = *p;
        if (!conv)
            break;
        ++p;
        spec.push_back(conv);
        switch (conv) {
        case 'd':
        case 'i':
            if (size == Size::LongLong)
                append_one(out, spec, va_arg(ap, long long));
            else if (size == Size::Ptr)
                append_one(out, spec, va_arg(ap, intptr_t));
            else
                append_one(out, spec, va_arg(ap, int));
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            if (size == Size::LongLong)
                append_one(out, spec, va_arg(ap, unsigned long long));
            else if (size == Size::Ptr)
                append_one(out, spec, va_arg(ap, uintptr_t));
            else
                append_one(out, spec, va_arg(ap, unsigned));
            break;
        case 'c':
        case 'C':
            append_one(out, spec, va_arg(ap, int));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (size == Size::LongDouble) // the conversion keeps its L, so the value stays long
                append_one(out, spec, va_arg(ap, long double));
            else
                append_one(out, spec, va_arg(ap, double));
            break;
        case 'Z':
            append_counted_string(out, va_arg(ap, void*), size == Size::Wide);
            break;
        case 's':
        case 'S':
        case 'p':
            append_one(out, spec, va_arg(ap, void*));
            break;
        case 'n':
            (void)va_arg(ap, void*);
            break;
        case '%':
            out.push_back('%');
            break;
        default:
            out.append(spec);
            break;
        }
    }
    va_end(ap);
    return out;
}

} // namespace

std::string format_narrow(const char* fmt, va_list args) {
    return fmt ? format<char>(fmt, args) : std::string();
}

std::u16string format_wide(const WCHAR* fmt, va_list args) {
    return fmt ? format<WCHAR>(fmt, args) : std::u16string();
}

} // namespace velm::kernel
