// The sign-in dialogs' decisions as tables: the login dialog's navigation
// markers and new windows, the user-name rule it shares with the portal's
// reply, the check-in bridge's origin, and the signed identity record (expected digests computed with Python's hashlib over the
// texts' code page 936 bytes).

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "portal/session/PortalSession.h"
#include "portal/signin/SignInRules.h"
#include "shell/common/InputRules.h"

namespace {

PortalHosts TestHosts() {
    PortalHosts hosts;
    hosts.portalBase = L"http://127.0.0.1:40100";
    hosts.clientBase = L"http://127.0.0.1:40101";
    hosts.payHostName = L"127.0.0.1:40102";
    return hosts;
}

const CString kPortal = L"http://127.0.0.1:40100";
const CString kClient = L"http://127.0.0.1:40101";
const CString kActivation = kPortal + L"/index.php?m=game&c=pagenuskbox&a=jihuo2";

struct NavigationCase {
    CString url;
    bool activationDone;
    LoginNavigationAction action;
    int rule;
};

}  // namespace

TEST(LoginNavigationRules, FirstMatchingRuleOnTheTextAsGiven) {
    using A = LoginNavigationAction;
    const NavigationCase cases[] = {
        {kPortal + L"/member/?logined=1", false, A::kBoundAndClose, 1},
        {kClient + L"/client/login/?logined=1", false, A::kBoundAndClose, 1},
        // At index 0 the marker does not count, nor on a host that is not the portal's.
        {L"logined=1&from=" + kPortal, false, A::kNone, 0},
        {L"http://evil.example/?logined=1", false, A::kNone, 0},
        {L"http://127.0.0.1:40100.evil/?logined=1", false, A::kNone, 0},
        // A foreign host's login marker falls through to the later rules.
        {L"http://evil.example/?logined=1&registered=1", false, A::kClose, 2},
        {L"http://anywhere.example/?registered=1", false, A::kClose, 2},
        {L"registered=1", false, A::kNone, 0},
        {L"javascript:ShowRegister();", false, A::kShowRegister, 3},
        {L"javascript:ShowLogin();", false, A::kShowLogin, 4},
        {L"javascript:qqlogin();", false, A::kShowQq, 5},
        {L"javascript:showlogin();", false, A::kNone, 0},
        {L"javascript:ShowLogin(); ", false, A::kNone, 0},
        {kActivation + L"&action=close", false, A::kClose, 6},
        {kActivation + L"&action=close", true, A::kClose, 6},
        {kActivation + L"&action=fin", false, A::kActivationFinish, 7},
        // Once per dialog, and only the exact address.
        {kActivation + L"&action=fin", true, A::kNone, 0},
        {kActivation + L"&action=fin&x=1", false, A::kNone, 0},
        {kClient + L"/index.php?m=game&c=pagenuskbox&a=jihuo2&action=fin", false, A::kNone, 0},
        {kActivation, false, A::kNone, 0},
        {CString(), false, A::kNone, 0},
    };
    for (const NavigationCase& c : cases) {
        const LoginNavigation result = RouteLoginNavigation(c.url, TestHosts(), c.activationDone);
        EXPECT_EQ(result.action, c.action) << c.url.str();
        EXPECT_EQ(result.rule, c.rule) << c.url.str();
    }
}

namespace {

struct NewWindowCase {
    CString url;
    int mode;
    LoginNewWindowAction action;
    bool hasName;
    CString name;
};

}  // namespace

TEST(LoginNewWindows, WebPagesGoOutAndOnlyThePortalsActivationResultStays) {
    using A = LoginNewWindowAction;
    const CString result = kPortal + L"/index.php?m=game&c=pagenuskbox&a=jihuo&action=fin";
    const NewWindowCase cases[] = {
        {L"http://help.example/password", kLoginModeLogin, A::kShellOpen, false, L""},
        {L"HTTPS://help.example/", kLoginModeRegister, A::kShellOpen, false, L""},
        {L"file:///C:/x.exe", kLoginModeLogin, A::kDrop, false, L""},
        {L"\\\\host\\share\\x.exe", kLoginModeLogin, A::kDrop, false, L""},
        {L"javascript:alert(1)", kLoginModeRegister, A::kDrop, false, L""},
        {L"help.example/x", kLoginModeLogin, A::kDrop, false, L""},
        // A double quote would split the browser's command line.
        {L"http://help.example/x\"", kLoginModeLogin, A::kDrop, false, L""},
        {L"https://help.example/\" --new-window file:///C:/x.exe", kLoginModeRegister, A::kDrop, false, L""},
        {L"http://help.example/a\u00a0b", kLoginModeLogin, A::kDrop, false, L""},
        {L"http://:80/x", kLoginModeLogin, A::kDrop, false, L""},
        {CString(), kLoginModeLogin, A::kDrop, false, L""},
        // Activation: the result, its name decoded as UTF-8.
        {result + L"&name=%E5%BC%A0%E4%B8%89", kLoginModeActivate, A::kActivationResult, true,
         L"\u5f20\u4e09"},
        {result + L"&name=player_1", kLoginModeActivate, A::kActivationResult, true, L"player_1"},
        {kClient + L"/r?x=1&a=jihuo&action=fin&name=abc", kLoginModeActivate, A::kActivationResult, true,
         L"abc"},
        // A name that would add lines to the settings file, or that does not decode, is not taken.
        {result + L"&name=%0D%0AUName%3Dx", kLoginModeActivate, A::kActivationResult, false, L""},
        {result + L"&name=%E5%BC", kLoginModeActivate, A::kActivationResult, false, L""},
        {result + L"&name=%ZZ", kLoginModeActivate, A::kActivationResult, false, L""},
        // By code point: a character beyond the first plane, raw or escaped, is
        // one character; half of one is no name.
        {result + L"&name=\U0001F600", kLoginModeActivate, A::kActivationResult, true, L"\U0001F600"},
        {result + L"&name=%F0%9F%98%80x", kLoginModeActivate, A::kActivationResult, true, L"\U0001F600x"},
        {result + CString(L"&name=a\xD83D"), kLoginModeActivate, A::kActivationResult, false, L""},
        {result + CString(L"&name=\xDE00" L"a"), kLoginModeActivate, A::kActivationResult, false, L""},
        {result + L"&name=%ED%A0%BD", kLoginModeActivate, A::kActivationResult, false, L""},
        {result + L"&name=%C0%AF", kLoginModeActivate, A::kActivationResult, false, L""},
        {result + L"&name=", kLoginModeActivate, A::kActivationResult, false, L""},
        {result, kLoginModeActivate, A::kActivationResult, false, L""},
        // Anything else in activation mode, and the marker on another host, is dropped.
        {L"http://evil.example/?a=jihuo&action=fin&name=x", kLoginModeActivate, A::kDrop, false, L""},
        {L"http://help.example/", kLoginModeActivate, A::kDrop, false, L""},
        {kPortal + L"/?x=1&a=jihuo&action=finish", kLoginModeActivate, A::kActivationResult, false, L""},
        {kPortal + L"/?a=jihuo&action=fin", kLoginModeActivate, A::kDrop, false, L""},
        {kPortal + L"/?a=jihuo2&action=fin", kLoginModeActivate, A::kDrop, false, L""},
    };
    for (const NewWindowCase& c : cases) {
        const LoginNewWindow choice = ChooseLoginNewWindow(c.url, c.mode, TestHosts());
        EXPECT_EQ(choice.action, c.action) << c.url.str();
        EXPECT_EQ(choice.hasName, c.hasName) << c.url.str();
        EXPECT_EQ(choice.userName, c.name) << c.url.str();
        if (c.action != A::kDrop) {
            EXPECT_EQ(choice.url, c.url);
        }
    }
}

TEST(LoginNewWindows, ADecodedNameNeverHoldsHalfAPairOrAReplacementItMade) {
    const unsigned seed = 2507;
    std::mt19937 random(seed);
    const std::wstring pieces[] = {L"%E5", L"%BC", L"%A0", L"%F0", L"%9F", L"%98", L"%80", L"%ED", L"%EF",
                                   L"%BF", L"%BD", L"%0A", L"%41", L"%",   L"a",   L"\u5f20", L"\U0001F600",
                                   std::wstring(1, wchar_t(0xD83D)), std::wstring(1, wchar_t(0xDE00))};
    int taken = 0;
    for (int round = 0; round < 20000; ++round) {
        std::wstring encoded;
        for (int n = random() % 7; n > 0; --n) encoded += pieces[random() % std::size(pieces)];
        CString name;
        if (!DecodeUserName(encoded, name)) continue;
        ++taken;
        const std::wstring& text = name.str();
        for (size_t i = 0; i < text.size(); ++i) {
            const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
            const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
            const bool paired = high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            ASSERT_TRUE(paired || (!high && !low)) << "seed " << seed << ", round " << round;
            if (paired) ++i;
            ASSERT_GE(text[i], 0x20) << "seed " << seed << ", round " << round;
        }
        // A replacement character only where one was sent.
        if (encoded.find(L"%EF%BF%BD") == std::wstring::npos) {
            ASSERT_EQ(text.find(L'\uFFFD'), std::wstring::npos) << "seed " << seed << ", round " << round;
        }
    }
    EXPECT_GT(taken, 1000) << "seed " << seed;
}

// A user's name reaches the settings file from the portal's reply and from
// the login dialog's activation result: one rule judges both, so one table
// runs through both ways in, with the rule itself beside them.
TEST(UserNameRule, PortalReplyAndLoginNameByOneTable) {
    const struct {
        const char* what;
        CString name;
        bool accepted;
    } cases[] = {
        {"plain", L"player_1", true},
        {"Chinese", L"\u738b\u5c0f\u4e8c", true},
        {"blanks and an apostrophe", L"O'Neil the 2nd", true},
        {"a no-break space is no control", L"a\u00a0b", true},
        {"a pair beyond the first plane", L"\U0001F600x", true},
        {"a replacement character sent as such", L"\uFFFD", true},
        {"empty (a caller wanting a name refuses it on top)", L"", true},
        {"a line break that would add a settings line", L"a\r\nUName=x", false},
        {"a tab", L"a\tb", false},
        {"NUL", CString(L"a\0b", 3), false},
        {"DEL", L"a\x7F", false},
        {"a C1 control", L"a\x85"
                         L"b",
         false},
        {"the last C1 control", L"a\x9F", false},
        {"a line separator", L"a\u2028b", false},
        {"a paragraph separator", L"a\u2029b", false},
        {"a lone high surrogate", CString(L"a\xD800" L"b"), false},
        {"a lone low surrogate", CString(L"\xDC00"), false},
        {"a high surrogate at the end", CString(L"b\xD83D"), false},
    };
    for (const auto& c : cases) {
        // The portal's reply: JSON with every unit escaped, as a reply may write it.
        CString json = L"{\"username\":\"";
        for (wchar_t ch : c.name.str()) json += FormatString(L"\\u%04x", static_cast<unsigned>(ch));
        json += L"\",\"url\":\"http://a/\"}";
        const ApiReplyOutcome reply = DecideApiReply(json);
        ASSERT_TRUE(reply.changed) << c.what;
        EXPECT_EQ(reply.userNameAccepted, c.accepted) << c.what;
        EXPECT_EQ(reply.userName, c.accepted ? c.name : CString()) << c.what;

        // The login's activation result: ASCII escaped, the rest as it stands.
        CString encoded;
        for (wchar_t ch : c.name.str()) {
            if (ch < 0x80) {
                encoded += FormatString(L"%%%02X", static_cast<unsigned>(ch));
            } else {
                encoded += ch;
            }
        }
        CString decoded = L"untouched";
        EXPECT_EQ(DecodeUserName(encoded, decoded), c.accepted) << c.what;
        EXPECT_EQ(decoded, c.accepted ? c.name : CString(L"untouched")) << c.what;

        EXPECT_EQ(IsAcceptableUserName(c.name), c.accepted) << c.what;
    }
}

TEST(CheckInBridgeOrigin, OnlyTheClientHostItselfAnswers) {
    const struct {
        CString location;
        bool answers;
    } cases[] = {
        {kClient + L"/client/qiandao/", true},
        {kClient + L"/other/page.html?x=1#y", true},
        {kClient, true},
        {L"HTTP://127.0.0.1:40101/client/qiandao/", true},
        {kPortal + L"/client/qiandao/", false},
        {L"https://127.0.0.1:40101/client/qiandao/", false},
        {kClient + L".evil/", false},
        {L"http://127.0.0.1:40101@evil/", false},
        {L"http://evil@127.0.0.1:40101/", false},
        {L"http://127.0.0.1:40101\\@evil/", false},
        {L"http://127.0.0.1/client/qiandao/", false},
        {L"res://ieframe.dll/navcancl.htm", false},
        {L"about:blank", false},
        {L"javascript:1", false},
        {CString(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCheckInBridgeOrigin(c.location, TestHosts()), c.answers) << c.location.str();
    }
    // Default ports are the same origin as none.
    PortalHosts plain;
    plain.clientBase = L"http://client.example";
    EXPECT_TRUE(IsCheckInBridgeOrigin(L"http://client.example:80/x", plain));
    EXPECT_FALSE(IsCheckInBridgeOrigin(L"http://client.example:8080/x", plain));
}

TEST(CheckInBridgeOrigin, OriginsNameAHost) {
    const struct {
        CString url;
        CString origin;
    } cases[] = {
        {L"http://A.Example/x", L"http://a.example"},
        {L"http://a.example:80/", L"http://a.example"},
        {L"https://a.example:443?x", L"https://a.example"},
        {L"http://a.example:8080#y", L"http://a.example:8080"},
        {L"http://127.0.0.1:40101", L"http://127.0.0.1:40101"},
        {L"http://[::1]:8080/x", L"http://[::1]:8080"},
        {L"http://[::1]/x", L"http://[::1]"},
        {L"http://[::1]:80", L"http://[::1]"},
        // A port and no host, or nothing at all.
        {L"http://:80", L""},
        {L"http://:80/x", L""},
        {L"https://:443", L""},
        {L"http://:8080/", L""},
        {L"http://:", L""},
        {L"http://", L""},
        {L"http://a.example:/", L""},
        // The port is what follows the host, not the last ":".
        {L"http://::80", L""},
        {L"http://a:b:80/", L""},
        {L"http://[::1]x/", L""},
        {L"http://[]:80/", L""},
        {L"http://[::1/", L""},
        {L"http://u@a.example/", L""},
        {L"a.example", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlOrigin(c.url), c.origin) << c.url.str();
    // Two texts without a host are not one origin.
    EXPECT_FALSE(IsOnHost(L"http://:80/x", L"http://:80"));
}

TEST(CheckInSignature, RecordsMatchPythonsHashlib) {
    const CString user = L"0123456789abcdef0123456789abcdef";
    // 2^31 + 5 seconds: past 2038 the low 32 bits print negative.
    const CString late = FormatSignTime(2147483648LL + 5);
    EXPECT_EQ(late, L"-2147483643");
    EXPECT_EQ(FormatSignTime(1700000000), L"1700000000");
    EXPECT_EQ(FormatSignTime(0x100000000LL + 7), L"7");
    const struct {
        CString time, user, key, parameter, sign;
    } cases[] = {
        {late, user, kCheckInKeyDefault, L"abc", L"9c409a0248e67b4a7e4e16ac65ffc591"},
        // "每日签到&g=5": the key and the parameter as code page 936 bytes.
        {L"1700000000", user, L"testkey0123456789abcdefghijklm", L"\u6bcf\u65e5\u7b7e\u5230&g=5",
         L"7fe91c36faf2e9d5fecae107a4ea0f24"},
        {L"1700000000", CString(), kCheckInKeyDefault, L"x", L"1abf4915be37acb1dc90579b00f74abe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeCheckInSign(c.time, c.user, c.key, c.parameter), c.sign) << c.parameter.str();
    }
    EXPECT_EQ(GetMd5Text(L"\u6bcf\u65e5\u7b7e\u5230"), L"8ba05419cf40f95b62fb29e2d68643a8");
    EXPECT_EQ(FormatIdentityRecord(L"s", L"u", L"-5", true), L"s#u#-5#1");
    EXPECT_EQ(FormatIdentityRecord(L"s", CString(), L"7", false), L"s##7#0");
    // The built-in key: 30 digits and lower-case letters.
    const CString key = kCheckInKeyDefault;
    ASSERT_EQ(key.GetLength(), 30);
    for (int i = 0; i < key.GetLength(); ++i) {
        EXPECT_TRUE((key[i] >= L'0' && key[i] <= L'9') || (key[i] >= L'a' && key[i] <= L'z'));
    }
}
