/*
 * Parses the buffer size typed in kilobytes into a byte count, refusing what would not fit a
 * DWORD.
 */
#include "driver_log_values.h"

std::optional<DWORD> buff_size_from_text(std::u16string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    long long kb = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        kb = kb * 10 + (text[at] - u'0');
        if (kb > kMaxBuffSizeKb)
            return std::nullopt; // also stops the sum before it could overflow
    }
    // "-0" passes as 0, "-5" does not.
    if (negative && kb != 0)
        return std::nullopt;
    // 8 becomes 8192, and the largest accepted number, 4194303, becomes 0xFFFFFC00.
    return static_cast<DWORD>(kb << 10);
}
