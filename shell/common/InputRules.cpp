#include "shell/common/InputRules.h"

#include <cwchar>
#include <string>

namespace {

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsWhiteSpace(wchar_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool IsControl(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsAsciiLetterOrDigit(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

wchar_t AsciiUpper(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    const size_t length = std::wcslen(prefix);
    if (text.size() < length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (AsciiUpper(text[i]) != AsciiUpper(prefix[i])) return false;
    }
    return true;
}

// The host of the authority that starts at authorityStart: without a user
// part and without a port (from the first ":", or the first after the
// closing bracket of an IPv6 literal).
std::wstring HostOf(const std::wstring& url, size_t authorityStart) {
    size_t end = authorityStart;
    while (end < url.size() && url[end] != L'/' && url[end] != L'?' && url[end] != L'#') ++end;
    std::wstring host = url.substr(authorityStart, end - authorityStart);
    const size_t at = host.rfind(L'@');
    if (at != std::wstring::npos) host.erase(0, at + 1);
    const size_t bracket = (!host.empty() && host[0] == L'[') ? host.find(L']') : 0;
    if (bracket == std::wstring::npos) return host;
    const size_t colon = host.find(L':', bracket);
    if (colon != std::wstring::npos) host.erase(colon);
    return host;
}

// Code points from UTF-16: a pair as one, a lone surrogate as U+FFFD.
template <typename Visit>
void ForEachCodePoint(const std::wstring& text, Visit visit) {
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            visit(0x10000 + ((static_cast<unsigned>(c) - 0xD800) << 10) +
                  (static_cast<unsigned>(text[i + 1]) - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            visit(0xFFFDu);
        } else {
            visit(static_cast<unsigned>(c));
        }
    }
}

void AppendUtf8(std::string& bytes, unsigned code) {
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (code >> 18));
        bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf16(std::wstring& text, unsigned code) {
    if (code < 0x10000) {
        text += static_cast<wchar_t>(code);
    } else {
        code -= 0x10000;
        text += static_cast<wchar_t>(0xD800 + (code >> 10));
        text += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    }
}

// Strict UTF-8: the shortest form only, no surrogates, nothing past U+10FFFF.
bool DecodeUtf8(const std::string& bytes, std::wstring& text) {
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned lead = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        unsigned code = 0;
        unsigned minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, code = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, code = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, code = lead & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= bytes.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        AppendUtf16(text, code);
        i += 1 + extra;
    }
    return true;
}

}  // namespace

bool IsRefusedInWebUrl(wchar_t c) {
    return IsWhiteSpace(c) || IsControl(c) || c == L'"' || c == L'`' || c == L'<' || c == L'>' || c == L'\\';
}

bool IsWebUrl(const CString& url) {
    const std::wstring& text = url.str();
    size_t authorityStart = 0;
    if (StartsWithNoCase(text, L"http://")) {
        authorityStart = 7;
    } else if (StartsWithNoCase(text, L"https://")) {
        authorityStart = 8;
    } else {
        return false;
    }
    for (wchar_t c : text) {
        if (IsRefusedInWebUrl(c)) return false;
    }
    return !HostOf(text, authorityStart).empty();
}

CString PercentEncodeValue(const CString& value) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring encoded;
    ForEachCodePoint(value.str(), [&encoded](unsigned code) {
        if (code < 0x80 && (IsAsciiLetterOrDigit(static_cast<wchar_t>(code)) || code == L'-' || code == L'_' ||
                            code == L'.' || code == L'~')) {
            encoded += static_cast<wchar_t>(code);
            return;
        }
        std::string bytes;
        AppendUtf8(bytes, code);
        for (unsigned char byte : bytes) {
            encoded += L'%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    });
    return CString(std::move(encoded));
}

bool IsRefusedInFileName(wchar_t c) {
    return c < 0x20 || c == 0x7F || std::wcschr(L"\\/:*?\"<>|", c) != nullptr;
}

bool IsDeviceName(const CString& name) {
    // Blanks before the dot do not count (nor tabs or line ends, which the
    // zip layer may meet in an entry's name).
    std::wstring stem = CString(name.str().substr(0, name.str().find(L'.'))).TrimRight().str();
    for (wchar_t& c : stem) c = AsciiUpper(c);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (stem == device) return true;
    }
    if (stem.size() != 4 || (stem.compare(0, 3, L"COM") != 0 && stem.compare(0, 3, L"LPT") != 0)) return false;
    const wchar_t digit = stem[3];
    return (digit >= L'0' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3;
}

bool EndsInDotOrBlank(const CString& name) {
    if (name.IsEmpty()) return false;
    const wchar_t last = name[name.GetLength() - 1];
    return last == L'.' || last == L' ';
}

bool IsPlainFileName(const wchar_t* name) {
    if (!name || !*name) return false;
    const CString text(name);
    if (text.GetLength() >= MAX_PATH || text == L"." || text == L"..") return false;
    for (wchar_t c : text.str()) {
        if (IsRefusedInFileName(c)) return false;
    }
    return !EndsInDotOrBlank(text) && !IsDeviceName(text) && !HasLoneSurrogate(text);
}

bool HasLoneSurrogate(const CString& text) {
    const std::wstring& units = text.str();
    for (size_t i = 0; i < units.size(); ++i) {
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            ++i;
        } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
            return true;
        }
    }
    return false;
}

CString CutAtCodePoint(const CString& text, int maxLength) {
    if (maxLength <= 0) return CString();
    if (text.GetLength() <= maxLength) return text;
    int cut = maxLength;
    if (IsHighSurrogate(text[cut - 1]) && IsLowSurrogate(text[cut])) --cut;
    return text.Left(cut);
}

bool PercentDecodeUtf8(const CString& encoded, CString& decoded) {
    const std::wstring& text = encoded.str();
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'%') {
            if (i + 2 >= text.size()) return false;
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high < 0 || low < 0) return false;
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(bytes, 0x10000 + ((static_cast<unsigned>(c) - 0xD800) << 10) +
                                  (static_cast<unsigned>(text[i + 1]) - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            return false;
        } else {
            AppendUtf8(bytes, static_cast<unsigned>(c));
        }
    }
    std::wstring wide;
    if (!DecodeUtf8(bytes, wide)) return false;
    decoded = CString(std::move(wide));
    return true;
}

bool SameHexText(const CString& a, const CString& b) {
    if (a.IsEmpty() || a.GetLength() != b.GetLength()) return false;
    for (int i = 0; i < a.GetLength(); ++i) {
        const int left = HexDigitValue(a[i]);
        if (left < 0 || left != HexDigitValue(b[i])) return false;
    }
    return true;
}

int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}
