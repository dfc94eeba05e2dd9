/*
 * A string class over one std::u16string, text_, counted in UTF-16 code units. Positions and
 * counts from callers pass through clamp_index, so out-of-range values shorten the result instead
 * of throwing. Null string pointers are mostly taken as empty text. Direct writing goes through
 * GetBuffer or GetBufferSetLength and ends with ReleaseBuffer, which sets the length again.
 */
#include "velm/mfc/cstring.h"

#include "velm/win32/format.h"

#include <algorithm>
#include <cstdarg>

namespace {

std::u16string from_utf8(LPCSTR psz) {
    std::u16string out;
    if (!psz)
        return out;
    // The first call only measures. With -1 as input length the count includes the NUL: "abc"
    // gives 4, the buffer is sized to 4 for the second call and then cut to 3.
    int n = MultiByteToWideChar(CP_UTF8, 0, psz, -1, nullptr, 0);
    // Zero means the conversion failed and 1 means there was nothing but the NUL; both give an
    // empty string.
    if (n <= 1)
        return out;
    out.resize(size_t(n));
    MultiByteToWideChar(CP_UTF8, 0, psz, -1, out.data(), n);
    out.resize(size_t(n - 1));
    return out;
}

bool is_space(WCHAR c) {
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Brings a caller's index into 0..size; the negative test comes first because the cast would turn
// -1 into a huge value.
size_t clamp_index(int i, size_t size) {
    return i < 0 ? 0 : std::min(size_t(i), size);
}

} // namespace

CString::CString(LPCWSTR psz) : text_(psz ? psz : u"") {}
CString::CString(LPCWSTR pch, int nLength) : text_(pch, pch ? size_t(std::max(nLength, 0)) : 0) {}
CString::CString(WCHAR ch, int nRepeat) : text_(size_t(std::max(nRepeat, 0)), ch) {}
CString::CString(LPCSTR psz) : text_(from_utf8(psz)) {}

CString& CString::operator=(LPCWSTR psz) {
    text_ = psz ? psz : u"";
    return *this;
}

CString& CString::operator=(WCHAR ch) {
    text_.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& s) {
    text_ += s.text_;
    return *this;
}

CString& CString::operator+=(LPCWSTR psz) {
    if (psz)
        text_ += psz;
    return *this;
}

CString& CString::operator+=(WCHAR ch) {
    text_ += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    return CString(a.text_ + b.text_);
}
CString operator+(const CString& a, LPCWSTR b) {
    CString r(a);
    return r += b;
}
CString operator+(LPCWSTR a, const CString& b) {
    CString r(a);
    return r += b;
}
CString operator+(const CString& a, WCHAR b) {
    CString r(a);
    return r += b;
}

int CString::Compare(LPCWSTR psz) const {
    return text_.compare(psz ? psz : u"");
}

int CString::CompareNoCase(LPCWSTR psz) const {
    return _wcsicmp(text_.c_str(), psz ? psz : u"");
}

CString CString::Mid(int nFirst) const {
    return CString(text_.substr(clamp_index(nFirst, text_.size())));
}

CString CString::Mid(int nFirst, int nCount) const {
    size_t first = clamp_index(nFirst, text_.size());
    // The count is limited to what remains after first: on a text of 5, Mid(3, 10) returns the
    // last 2 characters.
    return CString(text_.substr(first, clamp_index(nCount, text_.size() - first)));
}

CString CString::Left(int nCount) const {
    return CString(text_.substr(0, clamp_index(nCount, text_.size())));
}

CString CString::Right(int nCount) const {
    size_t n = clamp_index(nCount, text_.size());
    return CString(text_.substr(text_.size() - n));
}

int CString::Find(WCHAR ch, int nStart) const {
    auto pos = text_.find(ch, clamp_index(nStart, text_.size()));
    return pos == std::u16string::npos ? -1 : int(pos);
}

int CString::Find(LPCWSTR psz, int nStart) const {
    if (!psz)
        return -1;
    auto pos = text_.find(psz, clamp_index(nStart, text_.size()));
    return pos == std::u16string::npos ? -1 : int(pos);
}

int CString::ReverseFind(WCHAR ch) const {
    auto pos = text_.rfind(ch);
    return pos == std::u16string::npos ? -1 : int(pos);
}

int CString::Replace(LPCWSTR pszOld, LPCWSTR pszNew) {
    std::u16string from(pszOld ? pszOld : u""), to(pszNew ? pszNew : u"");
    // An empty search text would match at every position, so it is turned away before the loop.
    if (from.empty())
        return 0;
    int count = 0;
    // The search resumes behind the inserted text, so replacements are not scanned again:
    // replacing "a" by "aa" in "aa" gives "aaaa" and a count of 2.
    for (size_t pos = text_.find(from); pos != std::u16string::npos;
         pos = text_.find(from, pos + to.size()), ++count)
        text_.replace(pos, from.size(), to);
    return count;
}

int CString::Remove(WCHAR ch) {
    size_t before = text_.size();
    std::erase(text_, ch);
    return int(before - text_.size());
}

int CString::Insert(int nIndex, LPCWSTR psz) {
    text_.insert(clamp_index(nIndex, text_.size()), psz ? psz : u"");
    return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
    size_t first = clamp_index(nIndex, text_.size());
    text_.erase(first, clamp_index(nCount, text_.size() - first));
    return GetLength();
}

// Converts unit by unit in place, so the length stays the same.
CString& CString::MakeUpper() {
    for (auto& c : text_)
        c = towupper(c);
    return *this;
}

CString& CString::MakeLower() {
    for (auto& c : text_)
        c = towlower(c);
    return *this;
}

CString& CString::Trim() {
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft() {
    text_.erase(text_.begin(), std::find_if_not(text_.begin(), text_.end(), is_space));
    return *this;
}

CString& CString::TrimRight() {
    // base() of the reverse iterator points just behind the last non-space character. If the text
    // is all spaces it equals begin() and everything is erased.
    text_.erase(std::find_if_not(text_.rbegin(), text_.rend(), is_space).base(), text_.end());
    return *this;
}

void CString::FormatV(LPCWSTR pszFormat, va_list args) {
    // The result is built in full before it replaces text_, so an argument may point into this
    // same string.
    text_ = pszFormat ? velm::win32::vformat(pszFormat, args) : std::u16string();
}

void CString::Format(LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    if (pszFormat)
        text_ += velm::win32::vformat(pszFormat, args);
    va_end(args);
}

// Grows the text to the requested length but does not shrink it. The added characters are NULs and
// count in GetLength until ReleaseBuffer is called; the pointer is good only until the string next
// changes.
LPWSTR CString::GetBuffer(int nMinBufLength) {
    if (nMinBufLength > GetLength())
        text_.resize(size_t(nMinBufLength));
    return text_.data();
}

LPWSTR CString::GetBufferSetLength(int nLength) {
    text_.resize(size_t(std::max(nLength, 0)));
    return text_.data();
}

// A negative length means the text ends at the first NUL. An explicit length can only shorten the
// string, since it is capped at the current size.
void CString::ReleaseBuffer(int nNewLength) {
    if (nNewLength < 0)
        text_.resize(std::char_traits<char16_t>::length(text_.c_str()));
    else
        text_.resize(std::min(size_t(nNewLength), text_.size()));
}
