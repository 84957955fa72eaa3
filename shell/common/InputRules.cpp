#include "shell/common/InputRules.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsInvisibleFormatCharacter(wchar_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool IsAsciiDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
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

// The value of a text of one to mostDigits ASCII decimal digits.
bool ReadDecimal(const std::wstring& text, size_t mostDigits, unsigned& value) {
    if (text.empty() || text.size() > mostDigits) return false;
    value = 0;
    for (wchar_t c : text) {
        if (!IsAsciiDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    return true;
}

// One number of a dotted IPv4 address: 0-255 in decimal, without the
// leading zeros that would make browsers read it as octal.
bool IsIpv4Number(const std::wstring& text) {
    unsigned value = 0;
    return ReadDecimal(text, 3, value) && value <= 255 && (text.size() == 1 || text[0] != L'0');
}

// A port: 1-65535 in at most five decimal digits.
bool IsPortNumber(const std::wstring& text) {
    unsigned value = 0;
    return ReadDecimal(text, 5, value) && value >= 1 && value <= 65535;
}

// Four decimal numbers 0-255 separated by dots.
bool IsDottedIpv4(const std::wstring& host) {
    size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t dot = host.find(L'.', start);
        const bool last = part == 3;
        if (last != (dot == std::wstring::npos)) return false;
        const size_t end = last ? host.size() : dot;
        if (!IsIpv4Number(host.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// The colon form of an IPv6 address: eight groups of one to four hex digits,
// or fewer with one "::" standing for the rest, the last two groups possibly
// written as a dotted IPv4 address.
bool IsIpv6(const std::wstring& text) {
    const size_t size = text.size();
    size_t i = 0;
    int groups = 0;
    bool elided = false;
    if (text.compare(0, 2, L"::") == 0) {
        elided = true;
        i = 2;
    }
    while (i < size) {
        const size_t start = i;
        while (i < size && HexDigitValue(text[i]) >= 0) ++i;
        if (i < size && text[i] == L'.') {
            if (!IsDottedIpv4(text.substr(start))) return false;
            groups += 2;
            break;
        }
        if (i == start || i - start > 4) return false;
        ++groups;
        if (i == size) break;
        if (text[i] != L':') return false;
        if (++i == size) return false;
        if (text[i] == L':') {
            if (elided) return false;
            elided = true;
            ++i;
        }
    }
    return elided ? groups <= 7 : groups == 8;
}

// A host name: labels of ASCII letters, digits, '-', '_' and any character
// from U+0080 up, separated by single dots. Characters the address rule
// refuses are refused before this.
bool IsHostName(const std::wstring& host) {
    bool labelStarted = false;
    for (wchar_t c : host) {
        if (c == L'.') {
            if (!labelStarted) return false;
            labelStarted = false;
        } else if (IsAsciiLetterOrDigit(c) || c == L'-' || c == L'_' || c >= 0x80) {
            labelStarted = true;
        } else {
            return false;
        }
    }
    return labelStarted;
}

// Code points that browsers, before they judge a host, turn into ASCII
// text: every one whose compatibility form, case folded and recomposed
// (NFKC_Casefold, then NFC; Unicode 14), holds an ASCII character, and the
// full stops they take for dots (U+3002 and the forms that become it). So
// full-width letters, digits and punctuation, circled, superscript and
// mathematical letters and digits, ligatures such as U+FB01 and the dot
// leaders are here; U+00DF is not, as browsers keep it. Sorted ranges,
// first and last code point.
const struct {
    unsigned first;
    unsigned last;
} kMappedToAsciiInHosts[] = {
    // clang-format off
    {0x00A0, 0x00A0}, {0x00A8, 0x00A8}, {0x00AA, 0x00AA}, {0x00AF, 0x00AF}, {0x00B2, 0x00B4},
    {0x00B8, 0x00BA}, {0x00BC, 0x00BE}, {0x0130, 0x0130}, {0x0132, 0x0133}, {0x013F, 0x0140},
    {0x0149, 0x0149}, {0x017F, 0x017F}, {0x01C4, 0x01CC}, {0x01F1, 0x01F3}, {0x02B0, 0x02B0},
    {0x02B2, 0x02B3}, {0x02B7, 0x02B8}, {0x02D8, 0x02DD}, {0x02E1, 0x02E3}, {0x037A, 0x037A},
    {0x037E, 0x037E}, {0x0384, 0x0385}, {0x1D2C, 0x1D2C}, {0x1D2E, 0x1D2E}, {0x1D30, 0x1D31},
    {0x1D33, 0x1D3A}, {0x1D3C, 0x1D3C}, {0x1D3E, 0x1D43}, {0x1D47, 0x1D49}, {0x1D4D, 0x1D4D},
    {0x1D4F, 0x1D50}, {0x1D52, 0x1D52}, {0x1D56, 0x1D58}, {0x1D5B, 0x1D5B}, {0x1D62, 0x1D65},
    {0x1D9C, 0x1D9C}, {0x1DA0, 0x1DA0}, {0x1DBB, 0x1DBB}, {0x1E9A, 0x1E9A}, {0x1E9E, 0x1E9E},
    {0x1FBD, 0x1FBD}, {0x1FBF, 0x1FC1}, {0x1FCD, 0x1FCF}, {0x1FDD, 0x1FDF}, {0x1FED, 0x1FEF},
    {0x1FFD, 0x1FFE}, {0x2000, 0x200A}, {0x2017, 0x2017}, {0x2024, 0x2026}, {0x202F, 0x202F},
    {0x203C, 0x203C}, {0x203E, 0x203E}, {0x2047, 0x2049}, {0x205F, 0x205F}, {0x2070, 0x2071},
    {0x2074, 0x207A}, {0x207C, 0x208A}, {0x208C, 0x208E}, {0x2090, 0x2093}, {0x2095, 0x209C},
    {0x20A8, 0x20A8}, {0x2100, 0x2103}, {0x2105, 0x2106}, {0x2109, 0x210E}, {0x2110, 0x2113},
    {0x2115, 0x2116}, {0x2119, 0x211D}, {0x2120, 0x2122}, {0x2124, 0x2124}, {0x2128, 0x2128},
    {0x212A, 0x212A}, {0x212C, 0x212D}, {0x212F, 0x2131}, {0x2133, 0x2134}, {0x2139, 0x2139},
    {0x213B, 0x213B}, {0x2145, 0x2149}, {0x2150, 0x217F}, {0x2189, 0x2189}, {0x2460, 0x24EA},
    {0x2A74, 0x2A76}, {0x2C7C, 0x2C7D}, {0x3000, 0x3000}, {0x3002, 0x3002}, {0x309B, 0x309C},
    {0x3200, 0x321E}, {0x3220, 0x3243}, {0x3250, 0x325F}, {0x32B1, 0x32CF}, {0x3358, 0x337A},
    {0x3380, 0x33FF}, {0xA7F2, 0xA7F4}, {0xFB00, 0xFB06}, {0xFB29, 0xFB29}, {0xFC5E, 0xFC63},
    {0xFDFA, 0xFDFB}, {0xFE10, 0xFE10}, {0xFE12, 0xFE16}, {0xFE19, 0xFE19}, {0xFE30, 0xFE30},
    {0xFE33, 0xFE38}, {0xFE47, 0xFE50}, {0xFE52, 0xFE52}, {0xFE54, 0xFE57}, {0xFE59, 0xFE5C},
    {0xFE5F, 0xFE66}, {0xFE68, 0xFE6B}, {0xFE70, 0xFE70}, {0xFE72, 0xFE72}, {0xFE74, 0xFE74},
    {0xFE76, 0xFE76}, {0xFE78, 0xFE78}, {0xFE7A, 0xFE7A}, {0xFE7C, 0xFE7C}, {0xFE7E, 0xFE7E},
    {0xFF01, 0xFF5E}, {0xFF61, 0xFF61}, {0xFFE3, 0xFFE3}, {0x107A5, 0x107A5}, {0x1D400, 0x1D454},
    {0x1D456, 0x1D49C}, {0x1D49E, 0x1D49F}, {0x1D4A2, 0x1D4A2}, {0x1D4A5, 0x1D4A6}, {0x1D4A9, 0x1D4AC},
    {0x1D4AE, 0x1D4B9}, {0x1D4BB, 0x1D4BB}, {0x1D4BD, 0x1D4C3}, {0x1D4C5, 0x1D505}, {0x1D507, 0x1D50A},
    {0x1D50D, 0x1D514}, {0x1D516, 0x1D51C}, {0x1D51E, 0x1D539}, {0x1D53B, 0x1D53E}, {0x1D540, 0x1D544},
    {0x1D546, 0x1D546}, {0x1D54A, 0x1D550}, {0x1D552, 0x1D6A3}, {0x1D7CE, 0x1D7FF}, {0x1F100, 0x1F10A},
    {0x1F110, 0x1F12E}, {0x1F130, 0x1F14F}, {0x1F16A, 0x1F16C}, {0x1F190, 0x1F190}, {0x1FBF0, 0x1FBF9}
    // clang-format on
};

bool IsMappedToAsciiInHosts(unsigned code) {
    size_t low = 0;
    size_t high = sizeof(kMappedToAsciiInHosts) / sizeof(kMappedToAsciiInHosts[0]);
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (code < kMappedToAsciiInHosts[middle].first) {
            high = middle;
        } else if (code > kMappedToAsciiInHosts[middle].last) {
            low = middle + 1;
        } else {
            return true;
        }
    }
    return false;
}

// Browsers read a host as an IPv4 address, in any of their forms (hex,
// octal, fewer than four parts: "0x7f.0.0.1", "0177.0.0.1", "127.1",
// "2130706433"), once its last label, a final empty one aside, is a number
// to their parser: decimal digits, or "0x" and hex digits (or none).
bool EndsInANumber(std::wstring host) {
    if (!host.empty() && host.back() == L'.') host.pop_back();
    const size_t dot = host.rfind(L'.');
    const std::wstring last = dot == std::wstring::npos ? host : host.substr(dot + 1);
    if (last.empty()) return false;
    if (last.find_first_not_of(L"0123456789") == std::wstring::npos) return true;
    if (last.size() < 2 || last[0] != L'0' || (last[1] != L'x' && last[1] != L'X')) return false;
    return last.find_first_not_of(L"0123456789abcdefABCDEF", 2) == std::wstring::npos;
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

// The host as written holds a character browsers would read as ASCII text.
bool HoldsMappedToAscii(const std::wstring& host) {
    bool mapped = false;
    ForEachCodePoint(host, [&mapped](unsigned code) { mapped = mapped || IsMappedToAsciiInHosts(code); });
    return mapped;
}

// Host and optional port of an address's authority: a bracketed IPv6
// address, or a name, a name that ends in a number an IPv4 address. Sets
// host (as written, brackets included) and port (0: none or empty) of what
// it takes.
bool ReadWebAuthority(const std::wstring& authority, std::wstring& host, int& port) {
    size_t portAt = 0;
    if (!authority.empty() && authority[0] == L'[') {
        const size_t close = authority.find(L']');
        if (close == std::wstring::npos || !IsIpv6(authority.substr(1, close - 1))) return false;
        portAt = close + 1;
    } else {
        portAt = std::min(authority.find(L':'), authority.size());
        const std::wstring name = authority.substr(0, portAt);
        // Judged as written: a host that becomes another one once a
        // browser has mapped it is refused, not read as that other one.
        if (HoldsMappedToAscii(name)) return false;
        if (EndsInANumber(name) ? !IsDottedIpv4(name) : !IsHostName(name)) return false;
    }
    host = authority.substr(0, portAt);
    port = 0;
    if (portAt == authority.size()) return true;
    if (authority[portAt] != L':') return false;
    // An empty port is the scheme's own, as browsers read it.
    const std::wstring digits = authority.substr(portAt + 1);
    if (digits.empty()) return true;
    if (!IsPortNumber(digits)) return false;
    port = std::stoi(digits);
    return true;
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
    return IsUnicodeWhiteSpace(c) || IsControlCharacter(c) || IsInvisibleFormatCharacter(c) || c == L'"' ||
           c == L'`' || c == L'<' || c == L'>' || c == L'\\';
}

bool ReadWebUrl(const CString& url, WebUrlAuthority& read) {
    const std::wstring& text = url.str();
    size_t authorityStart = 0;
    bool secure = false;
    if (StartsWithNoCase(text, L"http://")) {
        authorityStart = 7;
    } else if (StartsWithNoCase(text, L"https://")) {
        authorityStart = 8;
        secure = true;
    } else {
        return false;
    }
    for (wchar_t c : text) {
        if (IsRefusedInWebUrl(c)) return false;
    }
    if (HasLoneSurrogate(url)) return false;
    const size_t authorityEnd = std::min(text.find_first_of(L"/?#", authorityStart), text.size());
    std::wstring host;
    int port = 0;
    const std::wstring authority = text.substr(authorityStart, authorityEnd - authorityStart);
    if (!ReadWebAuthority(authority, host, port)) return false;
    read.secure = secure;
    read.host = CString(std::move(host));
    read.port = port;
    return true;
}

bool IsWebUrl(const CString& url) {
    WebUrlAuthority unused;
    return ReadWebUrl(url, unused);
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

bool IsUnicodeWhiteSpace(wchar_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool IsControlCharacter(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsAcceptableUserName(const CString& name) {
    for (wchar_t c : name.str()) {
        if (IsControlCharacter(c) || c == 0x2028 || c == 0x2029) return false;
    }
    return !HasLoneSurrogate(name);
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

CString ReplaceLoneSurrogates(const CString& text, wchar_t replacement) {
    std::wstring units = text.str();
    for (size_t i = 0; i < units.size(); ++i) {
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            ++i;
        } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
            units[i] = replacement;
        }
    }
    return CString(std::move(units));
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
