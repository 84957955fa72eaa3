#pragma once
// Addresses that must never become a tab or a shell call, and real ones that
// must, for the web-address rule's own table and for the callers that open a
// tab or hand an address to the shell: each runs the same lists, so a caller
// that kept a looser check of its own would show here. None holds a comma in
// its last path segment (an advertisement link reads that as a game), a pay
// host, a login or check-in path, "KVT=1" or ".exe" (which route elsewhere).

struct WebAddressCase {
    const char* what;
    const wchar_t* url;
};

inline constexpr WebAddressCase kRefusedWebAddresses[] = {
    // Hosts that are none.
    {"an open bracket", L"http://[/"},
    {"a percent sign", L"http://%/"},
    {"sub-delimiters", L"http://!$&'()*+,;=/"},
    {"an empty user part before a port", L"http://:80@h/"},
    {"an empty label", L"http://a..cn/"},
    {"a leading dot", L"http://.a.cn/"},
    {"a trailing dot", L"http://a.cn./"},
    {"a quote mark in the host", L"http://a'b.cn/"},
    // A user part, whose only use here is to hide where the host starts.
    {"a user part", L"http://user@a.cn/x"},
    {"a host dressed as a user part", L"http://www.velgame.cn@evil.cn/"},
    {"a user part before an IPv6 literal", L"http://u@[::1]/"},
    // Ports.
    {"a port of letters", L"http://a:b/"},
    {"a port past 65535", L"http://a:99999999/"},
    {"port 65536", L"http://a.cn:65536/"},
    {"port 0", L"http://a.cn:0/"},
    {"two ports", L"http://a.cn:80:90/"},
    {"a signed port", L"http://a.cn:+80/"},
    // Hosts of digits and dots that are no IPv4 address.
    {"three numbers", L"http://1.2.3/"},
    {"five numbers", L"http://1.2.3.4.5/"},
    {"a number past 255", L"http://256.1.1.1/"},
    {"a leading zero, octal to a browser", L"http://010.0.0.1/"},
    {"a single number", L"http://2130706433/"},
    // Hosts a browser's address parser reads as IPv4 in another form: its
    // last label is a number to it (digits, or "0x" and hex digits), so the
    // whole host is an address, with hex, octal or fewer parts.
    {"a hex first part", L"http://0x7f.0.0.1/"},
    {"hex in capitals", L"http://0X7F.0.0.1/"},
    {"one hex number", L"http://0x7f000001/"},
    {"hex in the last part", L"http://127.0.0.0x1/"},
    {"an octal first part", L"http://0177.0.0.1/"},
    {"two parts", L"http://127.1/"},
    {"three parts with a port", L"http://127.0.1:8080/"},
    {"a name ending in digits", L"http://velgame.123/"},
    {"a name ending in a hex number", L"http://velgame.0x7f/"},
    {"a name ending in 0x alone", L"http://velgame.0x/"},
    // Characters a browser turns into ASCII before it judges the host.
    {"full-width digits and dots", L"http://\uFF11\uFF12\uFF17\uFF0E\uFF10\uFF0E\uFF10\uFF0E\uFF11/"},
    {"full-width digits, ASCII dots", L"http://\uFF11\uFF12\uFF17.\uFF10.\uFF10.\uFF11/"},
    {"a full-width zero before x", L"http://\uFF10x7f.0.0.1/"},
    {"full-width letters", L"http://\uFF56\uFF45\uFF4C\uFF47\uFF41\uFF4D\uFF45.cn/"},
    {"a full-width full stop", L"http://velgame\uFF0Ecn/"},
    {"an ideographic full stop", L"http://velgame\u3002cn/"},
    {"a halfwidth ideographic full stop", L"http://velgame\uFF61cn/"},
    {"a full-width commercial at", L"http://velgame.cn\uFF20evil.cn/"},
    {"a circled digit", L"http://\u2460.velgame.cn/"},
    {"a superscript digit", L"http://a\u00B9.cn/"},
    {"a ligature", L"http://\uFB01le.cn/"},
    {"a Kelvin sign", L"http://\u212Aa.cn/"},
    {"a mathematical letter", L"http://\U0001D41Aa.cn/"},
    // IPv6 literals that are none.
    {"an unclosed literal", L"http://[::1/"},
    {"an empty literal", L"http://[]/"},
    {"IPv4 in brackets", L"http://[1.2.3.4]/"},
    {"nine groups", L"http://[1:2:3:4:5:6:7:8:9]/"},
    {"two elisions", L"http://[1::2::3]/"},
    {"a group of five digits", L"http://[12345::1]/"},
    {"a zone", L"http://[fe80::1%25eth0]/"},
    {"text after the literal", L"http://[::1]x/"},
    // Invisible format and direction characters, anywhere.
    {"a right-to-left override", L"http://a.cn/\u202Eexe.txt"},
    {"a left-to-right embedding", L"http://a.cn/\u202Ax"},
    {"a zero-width space in the host", L"http://velgame\u200B.cn/"},
    {"a right-to-left mark", L"http://a.cn/\u200Fx"},
    {"a word joiner", L"http://a.cn/\u2060x"},
    {"an invisible plus", L"http://a.cn/?a=1\u2064"},
    {"an isolate", L"http://a.cn/\u2066x\u2069"},
    {"a byte-order mark", L"http://\uFEFFa.cn/"},
    // Half a surrogate pair, in the path or the host.
    {"a lone high surrogate", L"http://a.cn/\xD800"},
    {"a lone low surrogate in the host", L"http://a\xDC00.cn/"},
};

inline constexpr WebAddressCase kGoodWebAddresses[] = {
    {"a plain page", L"http://www.velgame.cn/kefu.html"},
    {"the loopback portal with its port", L"http://127.0.0.1:40123"},
    {"a settings host base", L"http://127.0.0.1:40101/client/index/"},
    {"the default port written out", L"https://www.velgame.cn:443/pay?g=1#top"},
    {"the highest port", L"http://a.cn:65535/"},
    {"the lowest port", L"http://a.cn:1/"},
    {"an empty port", L"http://a.cn:/x"},
    {"IPv4 at its edges", L"http://255.255.255.255/"},
    {"IPv4 zeros", L"http://0.0.0.0:8080/"},
    {"IPv6 loopback with a port", L"http://[::1]:8080/x"},
    {"IPv6 in full", L"http://[2001:0db8:0000:0000:0000:ff00:0042:8329]/"},
    {"IPv6 with an elision", L"https://[2001:DB8::8a2e:370:7334]/"},
    {"IPv6 with IPv4 at its end", L"http://[::ffff:192.0.2.1]/"},
    {"a host in Chinese", L"http://\u4e2d\u6587.cn/\u9875"},
    {"a host in Chinese with a port", L"http://\u6e38\u620f.\u4e2d\u56fd:8080/"},
    {"underscores and hyphens", L"http://my_host-1.velgame.cn/"},
    {"a label of digits", L"http://123.velgame.cn/"},
    {"a first label of hex", L"http://0x7f.velgame.cn/"},
    {"a last label of digits and letters", L"http://velgame.c0m/"},
    {"a last label that only starts like hex", L"http://velgame.0xg/"},
    {"a name that starts with digits", L"http://123abc/"},
    {"a name with an accent", L"http://caf\u00E9.fr/"},
    {"a name with a sharp s, which browsers keep", L"http://stra\u00DFe.de/"},
    {"full-width text in the path", L"http://a.cn/\uFF11\u3002"},
    {"one label", L"http://localhost/"},
    {"an apostrophe in the path", L"http://www.velgame.cn/news/it's-here.html"},
    {"apostrophes in the query", L"http://a.cn/?q='it''s'"},
    {"an '@' in the path", L"http://a.cn/@player/"},
    {"an '@' in the query", L"http://a.cn/share?to=a@b.cn"},
    {"a ':' in the path", L"http://a.cn/a:b"},
    {"the scheme in capitals", L"HTTPS://WWW.VELGAME.CN/"},
    {"a character beyond the first plane", L"http://a.cn/\U0001F600"},
};
