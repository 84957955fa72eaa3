/*
 * Keeps wide text in one std::wstring and gives out-of-range positions, negative counts and null
 * texts a defined result instead of an exception. Positions are ints outside and size_t inside, so
 * a method checks or clamps an index before casting it, and npos comes back as -1. Format,
 * AppendFormat and FormatString all work through FormatV. GetBuffer and ReleaseBuffer form a pair:
 * in between, the length is that of the buffer, not of the text written into it.
 */
#include "framework/CString.h"

#include <cstdarg>
#include <cstdio>
#include <cwctype>
#include <vector>

namespace {

// Only these six characters are trimmed; a no-break space (U+00A0), for one, stays.
bool IsTrimmedSpace(wchar_t ch) {
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n' || ch == L'\v' || ch == L'\f';
}

// The limit itself is a valid result, as callers use it as an end position: 7 with limit 5 gives
// 5.
int ClampIndex(int value, int limit) {
    if (value < 0) return 0;
    return value > limit ? limit : value;
}

}  // namespace

// Copies exactly `length` characters, NULs included, so the text needs no terminator but must be
// that long.
CString::CString(const wchar_t* text, int length) {
    if (text && length > 0) m_text.assign(text, static_cast<size_t>(length));
}

wchar_t CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) return L'\0';
    return m_text[static_cast<size_t>(index)];
}

int CString::Find(const wchar_t* sub, int start) const {
    // A start equal to the length is let through, so an empty `sub` is found there; the character
    // search below has nothing to find at that position.
    if (!sub || start < 0 || start > GetLength()) return -1;
    size_t at = m_text.find(sub, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(wchar_t ch, int start) const {
    if (start < 0 || start >= GetLength()) return -1;
    size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(wchar_t ch) const {
    size_t at = m_text.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    int begin = ClampIndex(first, GetLength());
    if (count < 0) count = 0;
    // The count is cut to the length before the addition, so a huge count such as INT_MAX does not
    // overflow it. Mid(4, 10) of "abcdef": begin 4, count cut to 6, sum 10 clamped to 6, result
    // "ef".
    int end = ClampIndex(begin + (count > GetLength() ? GetLength() : count), GetLength());
    return CString(m_text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

CString CString::Left(int count) const {
    return CString(m_text.substr(0, static_cast<size_t>(ClampIndex(count, GetLength()))));
}

CString CString::Right(int count) const {
    int n = ClampIndex(count, GetLength());
    return CString(m_text.substr(static_cast<size_t>(GetLength() - n)));
}

// The right end goes first, so the erase at the front has less text to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < m_text.size() && IsTrimmedSpace(m_text[i])) ++i;
    m_text.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    size_t n = m_text.size();
    while (n > 0 && IsTrimmedSpace(m_text[n - 1])) --n;
    m_text.resize(n);
    return *this;
}

CString& CString::MakeUpper() {
    if (!m_text.empty()) CharUpperBuffW(&m_text[0], static_cast<DWORD>(m_text.size()));
    return *this;
}

CString& CString::MakeLower() {
    if (!m_text.empty()) CharLowerBuffW(&m_text[0], static_cast<DWORD>(m_text.size()));
    return *this;
}

int CString::Replace(const wchar_t* from, const wchar_t* to) {
    // An empty needle would match at every position without end.
    if (!from || !*from) return 0;
    std::wstring needle(from), replacement(to ? to : L"");
    int count = 0;
    size_t at = 0;
    while ((at = m_text.find(needle, at)) != std::wstring::npos) {
        m_text.replace(at, needle.size(), replacement);
        // Steps over the inserted text, so replacing "a" with "aa" ends; matches do not overlap:
        // "aa" to "b" in "aaa" gives "ba", count 1.
        at += replacement.size();
        ++count;
    }
    return count;
}

int CString::Compare(const wchar_t* other) const { return m_text.compare(other ? other : L""); }

// Compares by the user's locale and only up to a first NUL, while Compare goes by character codes
// over the whole text; their orders can differ.
int CString::CompareNoCase(const wchar_t* other) const {
    return lstrcmpiW(m_text.c_str(), other ? other : L"");
}

// Measures first, then writes. The text is cleared before the arguments are read, so none may
// point into this string.
void CString::FormatV(const wchar_t* format, va_list args) {
    m_text.clear();
    if (!format) return;
    va_list sizing;
    // Reading a va_list uses it up; the copy serves the measuring and leaves `args` for the
    // writing.
    va_copy(sizing, args);
    int needed = _vscwprintf(format, sizing);
    va_end(sizing);
    if (needed <= 0) return;
    // The measured length leaves out the terminator, hence one more.
    std::vector<wchar_t> buffer(static_cast<size_t>(needed) + 1);
    int written = _vsnwprintf(buffer.data(), buffer.size(), format, args);
    if (written > 0) m_text.assign(buffer.data(), static_cast<size_t>(written));
}

void CString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* format, ...) {
    // Formatted apart, so the arguments may point into this string's own text.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    m_text += tail.m_text;
}

// Only grows, padding with NULs; existing text stays until overwritten. The pointer holds until
// the string is next changed.
wchar_t* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) m_text.resize(static_cast<size_t>(minLength));
    return &m_text[0];
}

void CString::ReleaseBuffer(int newLength) {
    // After GetBuffer(260) and a call that writes "abc" with its NUL, the length drops from 260 to
    // 3. Without a NUL it stays.
    if (newLength < 0) {
        size_t nul = m_text.find(L'\0');
        if (nul != std::wstring::npos) m_text.resize(nul);
    } else {
        m_text.resize(static_cast<size_t>(ClampIndex(newLength, GetLength())));
    }
}

CString& CString::operator=(const wchar_t* text) {
    m_text = text ? text : L"";
    return *this;
}

CString& CString::operator+=(const CString& other) {
    m_text += other.m_text;
    return *this;
}

CString& CString::operator+=(const wchar_t* text) {
    if (text) m_text += text;
    return *this;
}

CString& CString::operator+=(wchar_t ch) {
    m_text += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
CString operator+(const CString& a, const wchar_t* b) { return CString(a.m_text + (b ? b : L"")); }
CString operator+(const wchar_t* a, const CString& b) {
    return CString(std::wstring(a ? a : L"") + b.m_text);
}
CString operator+(const CString& a, wchar_t b) { return CString(a.m_text + b); }

CString FormatString(const wchar_t* format, ...) {
    CString result;
    va_list args;
    va_start(args, format);
    result.FormatV(format, args);
    va_end(args);
    return result;
}
