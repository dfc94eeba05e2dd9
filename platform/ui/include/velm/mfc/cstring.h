// CString: a UTF-16 text value with the editing and formatting calls the programs use.
#pragma once

#include "velm/mfc/base.h"

#include <string>

class VELM_API CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCWSTR psz);
    CString(LPCWSTR pch, int nLength);
    CString(WCHAR ch, int nRepeat = 1);
    // Narrow text is UTF-8 (run-time class names, for instance).
    CString(LPCSTR psz);
    CString(const std::u16string& s) : text_(s) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCWSTR psz);
    CString& operator=(WCHAR ch);

    operator LPCWSTR() const { return text_.c_str(); }
    LPCWSTR GetString() const { return text_.c_str(); }
    const std::u16string& str() const { return text_; }

    int GetLength() const { return int(text_.size()); }
    BOOL IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    WCHAR GetAt(int i) const { return text_.at(size_t(i)); }
    WCHAR operator[](int i) const { return GetAt(i); }
    void SetAt(int i, WCHAR ch) { text_.at(size_t(i)) = ch; }

    CString& operator+=(const CString& s);
    CString& operator+=(LPCWSTR psz);
    CString& operator+=(WCHAR ch);
    friend VELM_API CString operator+(const CString& a, const CString& b);
    friend VELM_API CString operator+(const CString& a, LPCWSTR b);
    friend VELM_API CString operator+(LPCWSTR a, const CString& b);
    friend VELM_API CString operator+(const CString& a, WCHAR b);

    int Compare(LPCWSTR psz) const;
    int CompareNoCase(LPCWSTR psz) const;
    friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
    friend bool operator==(const CString& a, LPCWSTR b) { return a.Compare(b) == 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.text_ < b.text_; }

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    // Index of the first match at or after nStart, -1 when none.
    int Find(WCHAR ch, int nStart = 0) const;
    int Find(LPCWSTR psz, int nStart = 0) const;
    int ReverseFind(WCHAR ch) const;
    int Replace(LPCWSTR pszOld, LPCWSTR pszNew);
    int Remove(WCHAR ch);
    int Insert(int nIndex, LPCWSTR psz);
    int Delete(int nIndex, int nCount = 1);
    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();

    // printf formatting in the C runtime's wide dialect (%s is wide text).
    void Format(LPCWSTR pszFormat, ...);
    void FormatV(LPCWSTR pszFormat, va_list args);
    void AppendFormat(LPCWSTR pszFormat, ...);

    // The string nID of the program's string table; FALSE, and the text unchanged, when the
    // program has none.
    BOOL LoadString(UINT nID);

    // A writable buffer of at least nMinBufLength characters plus the terminator; ReleaseBuffer
    // takes the text up to the first NUL, or nNewLength characters.
    LPWSTR GetBuffer(int nMinBufLength = 0);
    LPWSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);

private:
    std::u16string text_;
};
