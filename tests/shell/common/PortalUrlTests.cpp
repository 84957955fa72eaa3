// Address tests the programs apply to what pages hand them, the pay tag, and
// a host role's name without scheme.

#include <gtest/gtest.h>

#include "shell/common/PortalUrl.h"
#include "shell/common/Settings.h"

TEST(PortalUrl, PayTagGoesAfterEveryQueryStartOnce) {
    const struct {
        const wchar_t* url;
        int count;
        const wchar_t* tagged;
    } cases[] = {
        {L"http://pay.velgame.cn/index.html", 0, L"http://pay.velgame.cn/index.html"},
        {L"", 0, L""},
        {L"http://pay.velgame.cn/?g=12&s=3", 1, L"http://pay.velgame.cn/?ml_pay=nuskbox&g=12&s=3"},
        {L"http://pay.velgame.cn/?KVT", 1, L"http://pay.velgame.cn/?ml_pay=nuskbox&KVT"},
        {L"/?", 1, L"/?ml_pay=nuskbox&"},
        {L"http://a.cn/?x=1&back=http://pay.velgame.cn/?g=2", 2,
         L"http://a.cn/?ml_pay=nuskbox&x=1&back=http://pay.velgame.cn/?ml_pay=nuskbox&g=2"},
        // Adjacent: the second "/?" starts where the first ends, and the
        // inserted text is never tagged again.
        {L"/?/?", 2, L"/?ml_pay=nuskbox&/?ml_pay=nuskbox&"},
        {L"http://pay.velgame.cn//??g", 1, L"http://pay.velgame.cn//?ml_pay=nuskbox&?g"},
        {L"http://pay.velgame.cn/ ?g", 0, L"http://pay.velgame.cn/ ?g"},
    };
    for (const auto& c : cases) {
        // A fresh copy, because the call changes it while c.url is still needed for the message.
        CString url = c.url;
        EXPECT_EQ(AddPayTag(url), c.count) << c.url;
        EXPECT_EQ(url, c.tagged) << c.url;
    }
}

// Both predicates run on each row, so an address with a scheme must also fail the schemeless test.
// A web address needs http or https in any case, two forward slashes and a host; a leading blank
// is not trimmed away. Without a scheme, a bare word such as localhost, a colon with no port and a
// backslash are all refused.
TEST(PortalUrl, OnlyAbsoluteHttpAddressesAreWebUrls) {
    const struct {
        const wchar_t* url;
        bool web;
        bool schemeless;
    } cases[] = {
        {L"http://www.velgame.cn/kefu.html", true, false},
        {L"https://pay.velgame.cn/?g=1", true, false},
        {L"HTTP://WWW.VELGAME.CN/", true, false},
        {L"http://127.0.0.1:8080", true, false},
        {L"http://", false, false},
        {L"http:///etc/x.exe", false, false},
        {L"http:\\\\host\\x.exe", false, false},
        {L"file:///C:/x.exe", false, false},
        {L"\\\\host\\share\\x.exe", false, false},
        {L"C:\\x.exe", false, false},
        {L"javascript:alert('KVT=1')", false, false},
        {L"vbscript:msgbox", false, false},
        {L"about:blank", false, false},
        {L"mailto:a@velgame.cn", false, false},
        {L" http://www.velgame.cn/", false, false},
        {L"pay.velgame.cn/?KVT=3", false, true},
        {L"pay.velgame.cn:8080/?g=1", false, true},
        {L"pay.velgame.cn", false, true},
        {L"pay.velgame.cn:/x", false, false},
        {L"pay.velgame.cn\\x", false, false},
        {L"localhost/x", false, false},
        {L"/client/login/", false, false},
        {L"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWebUrl(c.url), c.web) << c.url;
        EXPECT_EQ(IsSchemelessWebUrl(c.url), c.schemeless) << c.url;
    }
}

TEST(PortalUrl, HostNameIsTheBaseWithoutScheme) {
    EXPECT_EQ(HostNameOfBase(L"http://pay.velgame.cn"), L"pay.velgame.cn");
    EXPECT_EQ(HostNameOfBase(L"https://127.0.0.1:8123"), L"127.0.0.1:8123");
    EXPECT_EQ(HostNameOfBase(L"ftp://pay.velgame.cn"), L"");
    EXPECT_EQ(HostNameOfBase(L"http://pay.velgame.cn/pay"), L"");
    EXPECT_EQ(HostNameOfBase(L""), L"");
    // A base is a web address first, by the one rule: the scheme in any case, a host.
    EXPECT_EQ(HostNameOfBase(L"HTTP://pay.velgame.cn"), L"pay.velgame.cn");
    EXPECT_EQ(HostNameOfBase(L"http://"), L"");
    EXPECT_EQ(HostNameOfBase(L"http://:80"), L"");
}
