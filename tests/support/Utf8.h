#pragma once
// The tests' one converter between UTF-16 and UTF-8: failure messages, the
// loopback portal's JSON, the stand-in's record file.

#include <windows.h>

#include <string>
#include <string_view>

// length < 0: up to the terminator.
inline std::string Narrow(const wchar_t* text, int length = -1) {
    if (!text || length == 0 || (length < 0 && !*text)) return std::string();
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
    if (length < 0) out.pop_back();  // the terminator came along
    return out;
}

inline std::string Narrow(const std::wstring& text) {
    return Narrow(text.data(), static_cast<int>(text.size()));
}

inline std::wstring Widen(std::string_view text) {
    if (text.empty()) return std::wstring();
    int length = static_cast<int>(text.size());
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &out[0], n);
    return out;
}
