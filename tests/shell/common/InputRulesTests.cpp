// The shared rules for text from outside: each rule as a table of hostile
// and good inputs, then a randomized property test over many generated
// inputs. The invariants are written here from the rule's own words (lists of
// forbidden characters and device names of the test's own), not from the
// code, so that a rule letting through what it forbids fails. Each generator
// has a fixed seed, printed with every failure.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "shell/common/InputRules.h"
#include "shell/common/Shortcut.h"
#include "tests/support/Utf8.h"
#include "tests/support/WebAddressCases.h"

namespace {

constexpr int kRounds = 20000;

std::string Show(const CString& text) {
    // Escaped, so that controls and lone surrogates print.
    std::string out;
    for (wchar_t c : text.str()) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char code[12];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

bool IsHigh(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A lone surrogate, found without the rules' own helper.
bool HoldsLoneSurrogate(const std::wstring& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            ++i;
        } else if (IsHigh(text[i]) || IsLow(text[i])) {
            return true;
        }
    }
    return false;
}

// What the address rule forbids, in its own words.
std::wstring ForbiddenInAddresses() {
    std::wstring forbidden = L"\"`<>\\ ";
    for (wchar_t c = 0; c < 0x20; ++c) forbidden += c;
    for (wchar_t c = 0x7F; c <= 0x9F; ++c) forbidden += c;
    for (wchar_t c = 0x2000; c <= 0x200A; ++c) forbidden += c;
    forbidden += L"\u00A0\u1680\u2028\u2029\u202F\u205F\u3000";
    // The invisible ones: zero-width, marks, embeddings, overrides, isolates, joiners.
    for (wchar_t c = 0x200B; c <= 0x200F; ++c) forbidden += c;
    for (wchar_t c = 0x202A; c <= 0x202E; ++c) forbidden += c;
    for (wchar_t c = 0x2060; c <= 0x2064; ++c) forbidden += c;
    for (wchar_t c = 0x2066; c <= 0x2069; ++c) forbidden += c;
    forbidden += L"\uFEFF";
    return forbidden;
}

// A code point as text, a pair for one beyond the first plane.
std::wstring CodePointText(unsigned code) {
    if (code < 0x10000) return std::wstring(1, static_cast<wchar_t>(code));
    code -= 0x10000;
    return {static_cast<wchar_t>(0xD800 + (code >> 10)), static_cast<wchar_t>(0xDC00 + (code & 0x3FF))};
}

// The text holds a character whose compatibility form, as the system
// composes it (NFKC, the system's own tables rather than the rule's), holds
// ASCII, or the ideographic full stop browsers take for a dot: what a
// browser turns into ASCII before it judges a host.
bool SystemReadsAsAscii(const std::wstring& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const int units = IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]) ? 2 : 1;
        if (text[i] >= 0x80 && !IsLow(text[i]) && !(units == 1 && IsHigh(text[i]))) {
            wchar_t form[64];
            const int length = ::NormalizeString(NormalizationKC, &text[i], units, form, 64);
            for (int k = 0; k < length; ++k) {
                if (form[k] < 0x80 || form[k] == 0x3002) return true;
            }
        }
        i += units - 1;
    }
    return false;
}

// The address's host and port, judged from the rule's words by patterns of
// the test's own: a name of labels without a character the system reads as
// ASCII, a host whose last label is digits or "0x" and hex digits (a number
// to a browser) as four numbers 0-255 (no leading zero), or brackets around
// hex digits, dots and at least one ':'; then nothing, or ':' and nothing or
// a port 1-65535. No '@' anywhere before the path.
bool NamesARealHostAndPort(const std::wstring& url) {
    static const std::wstring labelChar = std::wstring(L"[-_A-Za-z0-9") + wchar_t(0x80) + L"-" + wchar_t(0xFFFF) + L"]";
    static const std::wregex name(labelChar + L"+(\\." + labelChar + L"+)*");
    static const std::wregex ipv4(L"((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
                                  L"(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    static const std::wregex endsInANumber(L"(.*\\.)?([0-9]+|0[xX][0-9A-Fa-f]*)\\.?");
    static const std::wregex ipv6(L"\\[[0-9A-Fa-f.:]*:[0-9A-Fa-f.:]*\\]");
    static const std::wregex hostThenPort(L"(\\[[^\\]]*\\]|[^:\\[]*)(:([0-9]*))?");
    const size_t start = url.find(L"://") + 3;
    const std::wstring authority = url.substr(start, url.find_first_of(L"/?#", start) - start);
    std::wsmatch parts;
    if (!std::regex_match(authority, parts, hostThenPort)) return false;
    const std::wstring host = parts[1].str();
    const std::wstring port = parts[3].str();
    bool hostFits = false;
    if (!host.empty() && host[0] == L'[') {
        hostFits = std::regex_match(host, ipv6);
    } else if (SystemReadsAsAscii(host)) {
        hostFits = false;
    } else if (std::regex_match(host, endsInANumber)) {
        hostFits = std::regex_match(host, ipv4);
    } else {
        hostFits = std::regex_match(host, name);
    }
    const bool portFits = port.empty() || (port.size() <= 5 && std::stoi(port) >= 1 && std::stoi(port) <= 65535);
    return hostFits && portFits;
}

// What the file name rule forbids, in its own words.
std::wstring ForbiddenInFileNames() {
    std::wstring forbidden = L"\\/:*?\"<>|\x7F";
    for (wchar_t c = 0; c < 0x20; ++c) forbidden += c;
    return forbidden;
}

std::vector<std::wstring> DeviceNames() {
    std::vector<std::wstring> names = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* stem : {L"COM", L"LPT"}) {
        for (wchar_t digit : std::wstring(L"0123456789\u00B9\u00B2\u00B3")) names.push_back(stem + std::wstring(1, digit));
    }
    return names;
}

// The stem Windows would open as a device: before the first dot, blanks,
// tabs, line ends, vertical tabs and form feeds before it dropped, ASCII
// letters in capitals.
bool NamesADevice(const std::wstring& name) {
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && std::wstring(L" \t\r\n\v\f").find(stem.back()) != std::wstring::npos) stem.pop_back();
    for (wchar_t& c : stem) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    for (const std::wstring& device : DeviceNames()) {
        if (stem == device) return true;
    }
    return false;
}

// Text glued from pieces picked at random.
std::wstring Glue(std::mt19937& random, const std::vector<std::wstring>& pieces, int most) {
    std::wstring text;
    const int count = static_cast<int>(random() % (most + 1));
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    return text;
}

std::wstring RandomCase(std::mt19937& random, std::wstring text) {
    for (wchar_t& c : text) {
        if (random() % 2 && c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

// Characters from every corner that matters: ASCII, the refused ones, CJK,
// pairs and their halves.
wchar_t AnyUnit(std::mt19937& random) {
    switch (random() % 6) {
        case 0:
            return static_cast<wchar_t>(0x20 + random() % 0x5F);
        case 1:
            return static_cast<wchar_t>(random() % 0xA0);
        case 2:
            return static_cast<wchar_t>(0x4E00 + random() % 0x100);
        case 3:
            return static_cast<wchar_t>(0xD800 + random() % 0x800);
        case 4:
            return L"\u00A0\u3000\u2028\u2029\u00B9\u00B2\u00B3\uFFFD\uFEFF\u00AD"[random() % 10];
        default:
            return static_cast<wchar_t>(random() % 0x10000);
    }
}

// Well-formed UTF-16: whole pairs only.
std::wstring WellFormedText(std::mt19937& random, int most) {
    std::wstring text;
    const int count = static_cast<int>(random() % (most + 1));
    for (int i = 0; i < count; ++i) {
        switch (random() % 4) {
            case 0:
                text += static_cast<wchar_t>(0xD800 + random() % 0x400);
                text += static_cast<wchar_t>(0xDC00 + random() % 0x400);
                break;
            case 1:
                text += static_cast<wchar_t>(0x4E00 + random() % 0x100);
                break;
            case 2:
                text += static_cast<wchar_t>(0x20 + random() % 0x5F);
                break;
            default: {
                wchar_t c = static_cast<wchar_t>(random() % 0x10000);
                if (IsHigh(c) || IsLow(c)) c = L'x';
                text += c;
            }
        }
    }
    return text;
}

}  // namespace

// --- Web addresses ---------------------------------------------------------

TEST(InputRulesWebUrl, HostileAndGoodAddresses) {
    const struct {
        const wchar_t* url;
        bool web;
    } cases[] = {
        {L"http://www.velgame.cn/kefu.html", true},
        {L"https://pay.velgame.cn/?g=1&s=2#top", true},
        {L"HTTP://WWW.VELGAME.CN/", true},
        {L"hTtPs://a", true},
        {L"http://127.0.0.1:8080", true},
        {L"http://[::1]:8080/x", true},
        {L"http://host:/x", true},
        {L"http://a.cn/?q='it''s'", true},
        {L"http://a.cn/%22quoted%22", true},
        {L"http://\u4e2d\u6587.cn/\u9875", true},
        {L"http://a.cn/\U0001F600", true},
        // The double quote that splits the browser's command line.
        {L"http://a.cn/x\"", false},
        {L"http://a.cn/x\" --evil", false},
        {L"http://a.cn/`x`", false},
        {L"http://a.cn/<script>", false},
        {L"http://a.cn/x>y", false},
        {L"http://a.cn\\x", false},
        {L"http://a.cn/a b", false},
        {L"http://a.cn/a\tb", false},
        {L"http://a.cn/a\u00a0b", false},
        {L"http://a.cn/a\u3000b", false},
        {L"http://a.cn/a\u2028b", false},
        {L"http://a.cn/a\u2029b", false},
        {L"http://a.cn/a\u0085b", false},
        {L"http://a.cn/a\u200ab", false},
        {L"http://a.cn/a\u1680b", false},
        {L"http://a.cn/a\u205fb", false},
        {L"http://a.cn/a\x7f", false},
        {L"http://a.cn/a\x9b", false},
        {L"http://a.cn/a\r\nHost: b", false},
        {L"http://a.cn/\x01", false},
        {L"http://a.cn/ ", false},
        {L" http://a.cn/", false},
        // No host.
        {L"http://", false},
        {L"http:///etc/x.exe", false},
        {L"http://?x", false},
        {L"http://#x", false},
        {L"http://:80", false},
        {L"http://:80/x", false},
        {L"http://user@/x", false},
        {L"http://user@:8080/", false},
        {L"http://user@host/x", false},
        {L"http:\\\\host\\x.exe", false},
        // Not http(s).
        {L"file:///C:/x.exe", false},
        {L"\\\\host\\share\\x.exe", false},
        {L"C:\\x.exe", false},
        {L"javascript:alert('KVT=1')", false},
        {L"ftp://a.cn/", false},
        {L"httpx://a.cn/", false},
        {L"http:/a.cn/", false},
        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWebUrl(c.url), c.web) << Show(c.url);
}

// The shared lists of addresses: hosts that are none, a user part, ports out
// of range, invisible characters and lone surrogates against real hosts,
// ports, IPv4 and IPv6 literals, a host in Chinese and an apostrophe in a path.
TEST(InputRulesWebUrl, HostsAndPortsAndInvisibleCharacters) {
    for (const WebAddressCase& c : kRefusedWebAddresses) EXPECT_FALSE(IsWebUrl(c.url)) << c.what << ": " << Show(c.url);
    for (const WebAddressCase& c : kGoodWebAddresses) EXPECT_TRUE(IsWebUrl(c.url)) << c.what << ": " << Show(c.url);
}

// Every character the system's own Unicode tables turn into ASCII (a
// full-width or circled digit, a mathematical letter, a ligature, the
// ideographic full stop's forms) is refused in a host, at its start, inside
// a label and as a label of its own, wherever it stands in the planes; the
// same characters in a path are the path's business.
TEST(InputRulesWebUrl, NoCharacterTheSystemReadsAsAsciiPassesInAHost) {
    int mapped = 0;
    for (unsigned code = 0x80; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        const std::wstring c = CodePointText(code);
        if (!SystemReadsAsAscii(c)) continue;
        ++mapped;
        for (const std::wstring& url : {L"http://" + c + L"a.cn/", L"http://a" + c + L"b.cn/", L"http://a." + c + L"/",
                                        L"https://127.0.0" + c + L"1:8080/"}) {
            EXPECT_FALSE(IsWebUrl(url)) << Show(url);
        }
    }
    // The system's tables hold the full-width forms, the letterlike,
    // enclosed and mathematical blocks: far more than a thousand.
    EXPECT_GT(mapped, 1000);
}

// The test's own host check reads the lists alike: every real address
// passes it, and every refused one whose fault is in its host or port (no
// forbidden character, no lone surrogate) fails it; only an IPv6 literal's
// count of groups is the rule's alone (the check takes any brackets with a
// ':'). So the property below, which judges what passes by this check,
// catches a rule that lets a false host or port through.
TEST(InputRulesWebUrl, TheTestsOwnHostCheckReadsTheListsAlike) {
    for (const WebAddressCase& c : kGoodWebAddresses) EXPECT_TRUE(NamesARealHostAndPort(c.url)) << c.what;
    const std::wstring forbidden = ForbiddenInAddresses();
    const std::wregex groupsOnly(L"http://\\[[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*\\].*");
    int judged = 0;
    for (const WebAddressCase& c : kRefusedWebAddresses) {
        const std::wstring url = c.url;
        if (url.find_first_of(forbidden) != std::wstring::npos || HoldsLoneSurrogate(url)) continue;
        if (std::regex_match(url, groupsOnly)) continue;
        ++judged;
        EXPECT_FALSE(NamesARealHostAndPort(url)) << c.what;
    }
    EXPECT_GE(judged, 20);
}

TEST(InputRulesWebUrl, WhatPassesHoldsNothingTheRuleForbids) {
    const unsigned seed = 2501;
    std::mt19937 random(seed);
    const std::wstring forbidden = ForbiddenInAddresses();
    const std::vector<std::wstring> schemes = {L"http://", L"https://", L"HTTP://", L"hTtPs://", L"ftp://",
                                               L"http:/", L"", L"http:\\\\"};
    // Hosts from pieces of names, numbers, literals and the characters that
    // would end or hide a host; ports from good and bad ones; then a path.
    const std::vector<std::wstring> hostPieces = {L"a",   L"velgame", L".",     L".cn", L"1",    L"0",
                                                  L"25",  L"255",     L"256",   L"01",  L"-",    L"_",
                                                  L"@",   L":",       L"[",     L"]",   L"::",   L"[::1]",
                                                  L"%",   L"'",       L"!",     L"\u4e2d", L"\U0001F600"};
    const std::vector<std::wstring> realHosts = {L"a.cn", L"velgame.cn", L"127.0.0.1", L"[::1]", L"\u4e2d.cn",
                                                 L"255.0.0.1"};
    const std::vector<std::wstring> ports = {L"", L":", L":80", L":65535", L":0", L":65536",
                                             L":99999999", L":b", L":80:90", L":8a", L":1"};
    const std::vector<std::wstring> pathPieces = {L"a", L"/", L"?", L"#", L":", L"80", L"@", L"'", L"=",
                                                  L"&", L"%22", L"[", L"]", L"\u4e2d", L"\U0001F600"};
    int passed = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Half the hosts start as real ones, so that the good side is reached often.
        std::wstring host = random() % 2 ? realHosts[random() % realHosts.size()] : std::wstring();
        host += Glue(random, hostPieces, host.empty() ? 4 : 1);
        // Most schemes and ports are good ones (the first four of each list).
        const std::wstring scheme = schemes[random() % (random() % 4 ? 4 : schemes.size())];
        std::wstring url = scheme + host + ports[random() % (random() % 2 ? 4 : ports.size())];
        if (random() % 2) url += L"/" + Glue(random, pathPieces, 6);
        // One in three gets some characters from anywhere.
        if (random() % 3 == 0) {
            const int extra = 1 + random() % 3;
            for (int i = 0; i < extra; ++i) url.insert(random() % (url.size() + 1), 1, AnyUnit(random));
        }
        if (!IsWebUrl(url)) continue;
        ++passed;
        const std::string shown = Show(url) + " (seed " + std::to_string(seed) + ", round " + std::to_string(round) + ")";
        ASSERT_EQ(url.find_first_of(forbidden), std::wstring::npos) << shown;
        ASSERT_FALSE(HoldsLoneSurrogate(url)) << shown;
        const bool http = _wcsnicmp(url.c_str(), L"http://", 7) == 0;
        ASSERT_TRUE(http || _wcsnicmp(url.c_str(), L"https://", 8) == 0) << shown;
        ASSERT_TRUE(NamesARealHostAndPort(url)) << shown;
        // Whatever passes stops passing with a forbidden character anywhere after its scheme.
        std::wstring spoiled = url;
        spoiled.insert(http ? 7 + random() % (url.size() - 6) : 8 + random() % (url.size() - 7), 1,
                       forbidden[random() % forbidden.size()]);
        ASSERT_FALSE(IsWebUrl(spoiled)) << Show(spoiled) << " (seed " << seed << ", round " << round << ")";
        ASSERT_FALSE(IsWebUrl(url + L"\"")) << shown;
    }
    // The generator reaches the good side often enough to mean something.
    EXPECT_GT(passed, kRounds / 10) << "seed " << seed;
}

// The other side: an address put together from a real host (labels of
// letters, digits, '-', '_' and Chinese, a dotted IPv4 address or a bracketed
// IPv6 one), a port 1-65535 or none and a path of characters the rule allows,
// apostrophes and '@' among them, passes.
TEST(InputRulesWebUrl, EveryRealHostPortAndPathPasses) {
    const unsigned seed = 2507;
    std::mt19937 random(seed);
    const std::wstring labelChars = L"abcXYZ019-_\u4e2d\u6587\u00e9";
    const std::wstring pathChars = L"aZ09-._~!$&'()*+,;=:@/?#%[]\u9875";
    auto number = [&random](unsigned below) { return std::to_wstring(random() % below); };
    for (int round = 0; round < kRounds; ++round) {
        std::wstring host;
        switch (random() % 3) {
            case 0:
                for (int label = 1 + random() % 3; label > 0; --label) {
                    if (!host.empty()) host += L'.';
                    for (int n = 1 + random() % 6; n > 0; --n) host += labelChars[random() % labelChars.size()];
                }
                // A name whose last label is a number (digits, or "0x" and
                // hex digits) is read as an IPv4 address.
                if (std::regex_match(host.substr(host.rfind(L'.') + 1), std::wregex(L"[0-9]+|0[xX][0-9a-fA-F]*"))) {
                    host += L"z";
                }
                break;
            case 1:
                host = number(256) + L"." + number(256) + L"." + number(256) + L"." + number(256);
                break;
            default: {
                const std::vector<std::wstring> literals = {L"[::1]", L"[::]", L"[fe80::1]", L"[2001:db8::ff00:42:8329]",
                                                            L"[1:2:3:4:5:6:7:8]", L"[::ffff:10.0.0.1]", L"[1::]"};
                host = literals[random() % literals.size()];
            }
        }
        std::wstring url = (random() % 2 ? L"http://" : L"https://") + host;
        if (random() % 2) url += L":" + std::to_wstring(1 + random() % 65535);
        if (random() % 2) {
            url += L"/";
            for (int n = random() % 12; n > 0; --n) url += pathChars[random() % pathChars.size()];
        }
        ASSERT_TRUE(IsWebUrl(url)) << Show(url) << " (seed " << seed << ", round " << round << ")";
    }
}

TEST(InputRulesEncoder, PlainValuesAsTheyAreOthersAsUtf8Escapes) {
    const struct {
        const wchar_t* value;
        const wchar_t* encoded;
    } cases[] = {
        {L"00-1A-2B-3C-4D-5E", L"00-1A-2B-3C-4D-5E"},
        {L"ss.abc_1~", L"ss.abc_1~"},
        {L"", L""},
        {L"a&b=c d", L"a%26b%3Dc%20d"},
        {L"1\"", L"1%22"},
        {L"a+b/c?d#e%f", L"a%2Bb%2Fc%3Fd%23e%25f"},
        {L"\u738B", L"%E7%8E%8B"},
        {L"\u00e9", L"%C3%A9"},
        {L"\U0001F600", L"%F0%9F%98%80"},
        {L"\x7f\x01", L"%7F%01"},
        // A lone half is no character: it goes as U+FFFD.
        {L"a\xD800", L"a%EF%BF%BD"},
        {L"\xDC00z", L"%EF%BF%BDz"},
    };
    for (const auto& c : cases) EXPECT_EQ(PercentEncodeValue(c.value), CString(c.encoded)) << Show(c.value);
}

TEST(InputRulesEncoder, EncodedValuesHoldOnlyPlainCharactersAndDecodeBack) {
    const unsigned seed = 2502;
    std::mt19937 random(seed);
    for (int round = 0; round < kRounds; ++round) {
        std::wstring value;
        const int length = random() % 12;
        for (int i = 0; i < length; ++i) value += AnyUnit(random);
        const std::wstring encoded = PercentEncodeValue(value).str();
        const std::string shown = Show(value) + " (seed " + std::to_string(seed) + ", round " + std::to_string(round) + ")";
        for (size_t i = 0; i < encoded.size(); ++i) {
            const wchar_t c = encoded[i];
            const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                               c == L'-' || c == L'_' || c == L'.' || c == L'~';
            if (plain) continue;
            ASSERT_EQ(c, L'%') << shown;
            ASSERT_LT(i + 2, encoded.size()) << shown;
            for (wchar_t hex : {encoded[i + 1], encoded[i + 2]}) {
                ASSERT_TRUE((hex >= L'0' && hex <= L'9') || (hex >= L'A' && hex <= L'F')) << shown;
            }
            i += 2;
        }
        CString decoded;
        ASSERT_TRUE(PercentDecodeUtf8(encoded, decoded)) << shown;
        if (!HoldsLoneSurrogate(value)) {
            ASSERT_EQ(decoded.str(), value) << shown;
        }
        ASSERT_FALSE(HoldsLoneSurrogate(decoded.str())) << shown;
    }
}

// --- Plain file names ------------------------------------------------------

TEST(InputRulesFileName, HostileAndGoodNames) {
    const struct {
        CString name;
        bool plain;
    } cases[] = {
        {L"release_1.2.zip", true},
        {L"\u4e2d\u6587.zip", true},
        {L"\U0001F600.ico", true},
        {L"a b.zip", true},
        {L"a%20.zip", true},
        {L"..a", true},
        {L"CONSOLE", true},
        {L"COM10", true},
        {L"LPT", true},
        {L"COMX.ico", true},
        {L"ACON.zip", true},
        {L"nul_.zip", true},
        {L"com\u2074.ico", true},  // a superscript four names no port
        {L"CON_.lnk", true},
        {L"x.CON", true},
        {CString(L'a', MAX_PATH - 1), true},
        // Devices, alone or before an extension, in any case.
        {L"CON", false},
        {L"con", false},
        {L"Con.txt", false},
        {L"nul.zip", false},
        {L"NUL .zip", false},
        {L"nul.tar.gz", false},
        {L"PRN", false},
        {L"aux.ico", false},
        {L"CONIN$", false},
        {L"conout$.x", false},
        {L"COM0", false},
        {L"com9.log", false},
        {L"LPT0", false},
        {L"LPT0.ico", false},
        {L"COM\u00B9", false},
        {L"COM\u00B9.ico", false},
        {L"com\u00B2.x", false},
        {L"lpt\u00B3", false},
        // Folders, drives, streams, wildcards, reserved characters, controls.
        {L"a\\b.zip", false},
        {L"a/b.zip", false},
        {L"..\\Velbox.exe", false},
        {L"C:a.zip", false},
        {L"a.zip:stream", false},
        {L"*.zip", false},
        {L"a?.zip", false},
        {L"a\".zip", false},
        {L"a<b", false},
        {L"a>b", false},
        {L"a|b", false},
        {L"a\tb.zip", false},
        {L"a\x7f.zip", false},
        {L"a\x1f", false},
        // Steps, trailing dots and blanks, empty, too long, half a pair.
        {L".", false},
        {L"..", false},
        {L"a.zip.", false},
        {L"a.zip ", false},
        {L"", false},
        {CString(L'a', MAX_PATH), false},
        {CString(L"a\xD83D.zip"), false},
        {CString(L"\xDE00"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << Show(c.name);
    EXPECT_FALSE(IsPlainFileName(nullptr));
}

// The device rule drops before the dot what the header lists, vertical tab
// and form feed included: more devices, the safe side.
TEST(InputRulesFileName, DeviceNamesDropEveryListedBlankBeforeTheDot) {
    const struct {
        CString name;
        bool device;
    } cases[] = {
        {L"AUX\x0B", true},    {L"aux\x0C.txt", true}, {L"CON\r\n", true},      {L"NUL \t.zip", true},
        {L"PRN\u00A0", false}, {L"\x0B" L"AUX", false}, {L"AUX\x0Bx", false}, {L"COM1\u3000", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDeviceName(c.name), c.device) << Show(c.name);
        EXPECT_EQ(NamesADevice(c.name.str()), c.device) << Show(c.name);
    }
}

TEST(InputRulesFileName, WhatPassesIsNoDeviceAndHoldsNothingTheRuleForbids) {
    const unsigned seed = 2503;
    std::mt19937 random(seed);
    const std::wstring forbidden = ForbiddenInFileNames();
    std::vector<std::wstring> pieces = {L".", L" ", L"x", L"zip", L"ico", L"-", L"_", L"$", L"\u00B9", L"\u2074",
                                        L"\u4e2d", L"\U0001F600", L"1", L"0"};
    for (const std::wstring& device : DeviceNames()) pieces.push_back(device);
    int passed = 0;
    int devices = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::wstring name = RandomCase(random, Glue(random, pieces, 4));
        if (random() % 3 == 0) name.insert(random() % (name.size() + 1), 1, AnyUnit(random));
        // The rule reads a terminated name: what follows a NUL is not part of it.
        name.resize(std::wcslen(name.c_str()));
        devices += NamesADevice(name) ? 1 : 0;
        if (!IsPlainFileName(name.c_str())) continue;
        ++passed;
        const std::string shown = Show(name) + " (seed " + std::to_string(seed) + ", round " + std::to_string(round) + ")";
        ASSERT_FALSE(name.empty()) << shown;
        ASSERT_EQ(name.find_first_of(forbidden), std::wstring::npos) << shown;
        ASSERT_TRUE(name != L"." && name != L"..") << shown;
        ASSERT_TRUE(name.back() != L'.' && name.back() != L' ') << shown;
        ASSERT_FALSE(NamesADevice(name)) << shown;
        ASSERT_FALSE(HoldsLoneSurrogate(name)) << shown;
        // A shortcut name is a plain name first.
        ASSERT_TRUE(IsPlainFileName((name + L".lnk").c_str()) || !IsPlainShortcutName((name + L".lnk").c_str()))
            << shown;
    }
    EXPECT_GT(passed, kRounds / 10) << "seed " << seed;
    EXPECT_GT(devices, kRounds / 20) << "seed " << seed;
}

TEST(InputRulesFileName, RefusedCharactersAreExactlyTheRulesOwn) {
    const std::wstring forbidden = ForbiddenInFileNames();
    for (unsigned c = 0; c < 0x10000; ++c) {
        const bool refused = forbidden.find(static_cast<wchar_t>(c)) != std::wstring::npos;
        ASSERT_EQ(IsRefusedInFileName(static_cast<wchar_t>(c)), refused) << c;
    }
    const std::wstring addresses = ForbiddenInAddresses();
    for (unsigned c = 0; c < 0x10000; ++c) {
        const bool refused = addresses.find(static_cast<wchar_t>(c)) != std::wstring::npos;
        ASSERT_EQ(IsRefusedInWebUrl(static_cast<wchar_t>(c)), refused) << c;
    }
}

// --- Text by code point ----------------------------------------------------

TEST(InputRulesCodePoints, CutsNeverSplitAPair) {
    const CString pairs = L"ab\U0001F600\U0001F601";  // a b, then two pairs
    const struct {
        int length;
        CString cut;
    } cases[] = {
        {0, L""},
        {-1, L""},
        {1, L"a"},
        {2, L"ab"},
        {3, L"ab"},  // would end in the first pair's high half
        {4, L"ab\U0001F600"},
        {5, L"ab\U0001F600"},
        {6, pairs},
        {100, pairs},
    };
    for (const auto& c : cases) EXPECT_EQ(CutAtCodePoint(pairs, c.length), c.cut) << c.length;
    // Text within the length comes back as it is, a lone half included.
    EXPECT_EQ(CutAtCodePoint(CString(L"a\xD800"), 2), CString(L"a\xD800"));
}

TEST(InputRulesCodePoints, ACutIsAPrefixAndNeverEndsInHalfAPair) {
    const unsigned seed = 2504;
    std::mt19937 random(seed);
    for (int round = 0; round < kRounds; ++round) {
        const std::wstring text = WellFormedText(random, 20);
        const int length = static_cast<int>(random() % 30);
        const std::wstring cut = CutAtCodePoint(text, length).str();
        const std::string shown = Show(text) + " at " + std::to_string(length) + " (seed " + std::to_string(seed) +
                                  ", round " + std::to_string(round) + ")";
        ASSERT_EQ(text.compare(0, cut.size(), cut), 0) << shown;
        ASSERT_LE(static_cast<int>(cut.size()), length) << shown;
        ASSERT_GE(static_cast<int>(cut.size()), std::min(static_cast<int>(text.size()), length) - 1) << shown;
        ASSERT_FALSE(HoldsLoneSurrogate(cut)) << shown;
        ASSERT_FALSE(HasLoneSurrogate(cut)) << shown;
    }
}

TEST(InputRulesCodePoints, DecodingRefusesWhatWouldBecomeReplacementCharacters) {
    const struct {
        CString encoded;
        bool decodes;
        CString decoded;
    } cases[] = {
        {L"player_1", true, L"player_1"},
        {L"", true, L""},
        {L"%E5%BC%A0%E4%B8%89", true, L"\u5f20\u4e09"},
        {L"%e5%bc%a0", true, L"\u5f20"},
        {L"\u5f20%E4%B8%89", true, L"\u5f20\u4e09"},
        {L"%F0%9F%98%80", true, L"\U0001F600"},
        // A raw character beyond the first plane is one character, not two halves.
        {L"\U0001F600", true, L"\U0001F600"},
        {L"a\U0001F600b", true, L"a\U0001F600b"},
        // A replacement character sent as such is a character like any other.
        {L"%EF%BF%BD", true, L"\uFFFD"},
        {L"a+b", true, L"a+b"},
        // Halves, raw or escaped; bytes that are no UTF-8; broken escapes.
        {CString(L"a\xD83D"), false, L""},
        {CString(L"\xDE00"), false, L""},
        {CString(L"\xDE00\xD83D"), false, L""},
        {L"%ED%A0%BD", false, L""},
        {L"%ED%A0%BD%ED%B8%80", false, L""},
        {L"%C0%AF", false, L""},
        {L"%E0%80%AF", false, L""},
        {L"%F4%90%80%80", false, L""},
        {L"%F8%88%80%80%80", false, L""},
        {L"%E5%BC", false, L""},
        {L"%BC", false, L""},
        {L"%FF", false, L""},
        {L"%ZZ", false, L""},
        {L"%4", false, L""},
        {L"%", false, L""},
        {L"%E5\u5f20", false, L""},
    };
    for (const auto& c : cases) {
        CString decoded = L"untouched";
        EXPECT_EQ(PercentDecodeUtf8(c.encoded, decoded), c.decodes) << Show(c.encoded);
        EXPECT_EQ(decoded, c.decodes ? c.decoded : CString(L"untouched")) << Show(c.encoded);
    }
}

TEST(InputRulesCodePoints, ADecodedTextNeverHoldsALoneSurrogate) {
    const unsigned seed = 2505;
    std::mt19937 random(seed);
    const std::vector<std::wstring> pieces = {L"%E5", L"%BC", L"%A0", L"%F0", L"%9F", L"%98", L"%80", L"%ED",
                                              L"%A0", L"%C0", L"%EF", L"%BF", L"%BD", L"%41", L"%",   L"%2",
                                              L"a",   L"\u5f20", L"\U0001F600", std::wstring(1, wchar_t(0xD83D)),
                                              std::wstring(1, wchar_t(0xDE00))};
    int decoded = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::wstring text = Glue(random, pieces, 6);
        CString name;
        if (!PercentDecodeUtf8(text, name)) continue;
        ++decoded;
        const std::string shown = Show(text) + " (seed " + std::to_string(seed) + ", round " + std::to_string(round) + ")";
        ASSERT_FALSE(HoldsLoneSurrogate(name.str())) << shown;
        // Every U+FFFD in the result was sent as one: decoding made none.
        size_t sent = 0;
        for (size_t at = text.find(L"%EF%BF%BD"); at != std::wstring::npos; at = text.find(L"%EF%BF%BD", at + 1)) ++sent;
        size_t got = 0;
        for (wchar_t c : name.str()) got += c == 0xFFFD ? 1 : 0;
        ASSERT_LE(got, sent) << shown;
        // Encoded again, it decodes to itself.
        CString again;
        ASSERT_TRUE(PercentDecodeUtf8(PercentEncodeValue(name), again)) << shown;
        ASSERT_EQ(again, name) << shown;
    }
    EXPECT_GT(decoded, kRounds / 20) << "seed " << seed;
}

// --- Hexadecimal text ------------------------------------------------------

TEST(InputRulesHex, DigestsCompareAsAsciiHexWithoutCase) {
    const struct {
        CString a, b;
        bool same;
    } cases[] = {
        {L"d41d8cd98f00b204e9800998ecf8427e", L"D41D8CD98F00B204E9800998ECF8427E", true},
        {L"0123456789abcdef", L"0123456789ABCDEF", true},
        {L"d41d8cd98f00b204e9800998ecf8427e", L"d41d8cd98f00b204e9800998ecf8427f", false},
        {L"abc", L"abcd", false},
        {L"", L"", false},
        // What a linguistic compare takes as equal or as letters in another case.
        {L"\u00AD", L"", false},
        {L"\uFEFF", L"", false},
        {L"ab\u00AD", L"ab", false},
        {L"\uFF41", L"A", false},  // a full-width a
        {L"g", L"G", false},
        {L"\u0131", L"I", false},  // a dotless i
        {L" ab", L" ab", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameHexText(c.a, c.b), c.same) << Show(c.a) << " / " << Show(c.b);
        EXPECT_EQ(SameHexText(c.b, c.a), c.same) << Show(c.b) << " / " << Show(c.a);
    }
}

TEST(InputRulesHex, SameOnlyForHexDigitsEqualButForCase) {
    const unsigned seed = 2506;
    std::mt19937 random(seed);
    const std::wstring hex = L"0123456789abcdefABCDEF";
    int same = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::wstring a, b;
        const int length = random() % 5;
        for (int i = 0; i < length; ++i) a += hex[random() % hex.size()];
        b = a;
        for (wchar_t& c : b) {
            if (random() % 2) c = static_cast<wchar_t>(std::towupper(c));
        }
        if (random() % 3 == 0 && !b.empty()) b[random() % b.size()] = AnyUnit(random);
        if (random() % 5 == 0) b.insert(random() % (b.size() + 1), 1, AnyUnit(random));
        if (!SameHexText(a, b)) continue;
        ++same;
        const std::string shown = Show(a) + " / " + Show(b) + " (seed " + std::to_string(seed) + ", round " + std::to_string(round) + ")";
        ASSERT_FALSE(a.empty()) << shown;
        ASSERT_EQ(a.size(), b.size()) << shown;
        for (size_t i = 0; i < a.size(); ++i) {
            auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'F') ? static_cast<wchar_t>(c + 32) : c; };
            ASSERT_NE(hex.find(b[i]), std::wstring::npos) << shown;
            ASSERT_EQ(lower(a[i]), lower(b[i])) << shown;
        }
    }
    EXPECT_GT(same, kRounds / 4) << "seed " << seed;
}
