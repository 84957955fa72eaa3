// DownloadToFile, FetchToCache and HttpGetString against the loopback
// portal, and their pure helpers.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/common/FileUtils.h"
#include "shell/net/HttpClient.h"
#include "shell/net/InternetRequest.h"
#include "shell/net/WebDownload.h"
#include "tests/shell/net/NetTestSupport.h"
#include "tests/support/Harness.h"
#include "tests/support/UrlCacheLock.h"

namespace {

LoopbackRoute Reply(int status, const std::string& body) {
    LoopbackRoute route;
    route.status = status;
    route.body = body;
    return route;
}

TEST(ReplyText, LinesAreJoinedWithoutTheirLineEnds) {
    struct Case {
        std::string reply;
        std::string joined;
    } cases[] = {
        {"1\r\n", "1"},       {"ab\r\ncd\nef", "abcdef"}, {"a\rb", "a\rb"},
        {"a\r\r\nb", "a\rb"}, {"\r\n\r\n", ""},           {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.joined, JoinReplyLines(c.reply)) << c.reply;
}

TEST(ReplyText, Utf8BytesBecomeText) {
    EXPECT_EQ(L"ok", Utf8ToCString("ok").str());
    EXPECT_EQ(L"中文", Utf8ToCString("\xe4\xb8\xad\xe6\x96\x87").str());
    EXPECT_TRUE(Utf8ToCString("").IsEmpty());
    EXPECT_TRUE(Utf8ToCString(nullptr).IsEmpty());
}

TEST(HttpUrl, OnlyHttpAndHttpsUrlsSplit) {
    HttpUrlParts parts = SplitHttpUrl(L"http://127.0.0.1:8080/a/b.ini?x=1&y=2");
    ASSERT_TRUE(parts.valid);
    EXPECT_FALSE(parts.secure);
    EXPECT_EQ(L"127.0.0.1", parts.host);
    EXPECT_EQ(8080, parts.port);
    EXPECT_EQ(L"/a/b.ini?x=1&y=2", parts.object);

    parts = SplitHttpUrl(L"https://example.test");
    ASSERT_TRUE(parts.valid);
    EXPECT_TRUE(parts.secure);
    EXPECT_EQ(443, parts.port);
    EXPECT_EQ(L"/", parts.object);

    for (const wchar_t* url :
         {L"ftp://127.0.0.1/http.bin", L"file:///C:/http/x.txt", L"http", L"", L"C:\\http.txt"}) {
        EXPECT_FALSE(SplitHttpUrl(url).valid) << Narrow(url);
    }
}

// An address splits for a request only as the web-address rule reads it:
// the rule's refusals refuse the split, the fragment is cut before the
// platform splits (it is never sent, and what follows it is no part of the
// host or port), and an empty port is the scheme's own.
TEST(HttpUrl, TheSplitAsksTheHostTheRuleJudged) {
    struct Case {
        const char* what;
        const wchar_t* url;
        bool valid;
        const wchar_t* host;
        INTERNET_PORT port;
        const wchar_t* object;
    } cases[] = {
        {"a fragment", L"http://a.example/p?q#f", true, L"a.example", 80, L"/p?q"},
        {"a fragment after the host", L"http://a.example#f", true, L"a.example", 80, L"/"},
        {"a '#' before an '@' and a ':'", L"http://good.example#@evil.example:?", true, L"good.example", 80, L"/"},
        {"a '#' before an '@' and a path", L"http://good.example#@evil.example/x", true, L"good.example", 80,
         L"/"},
        {"an empty port", L"http://host:/x", true, L"host", 80, L"/x"},
        {"an empty port over TLS", L"https://host:?q", true, L"host", 443, L"/?q"},
        {"a query without a path", L"http://a.example?x=1", true, L"a.example", 80, L"/?x=1"},
        {"a hex host", L"http://0x7f.0.0.1:8080/", false, L"", 0, L""},
        {"a single number", L"http://2130706433/", false, L"", 0, L""},
        {"two parts", L"http://127.1/", false, L"", 0, L""},
        {"octal", L"http://0177.0.0.1/", false, L"", 0, L""},
        {"full-width digits", L"http://\uFF11\uFF12\uFF17.\uFF10.\uFF10.\uFF11/", false, L"", 0, L""},
        {"a user part", L"http://user@example.test/", false, L"", 0, L""},
        {"a blank", L"http://exa mple.test/", false, L"", 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpUrlParts parts = SplitHttpUrl(c.url);
        ASSERT_EQ(parts.valid, c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(Narrow(parts.host), Narrow(c.host));
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(Narrow(parts.object), Narrow(c.object));
    }
    // Wine's splitter reads an IPv6 host without a port as "[:" and port 1;
    // whichever way the platform reads it, what is asked is that host or
    // nothing.
    const HttpUrlParts ipv6 = SplitHttpUrl(L"http://[::1]/x");
    EXPECT_TRUE(!ipv6.valid || (ipv6.host == L"[::1]" && ipv6.port == 80));
}

// The platform's split against what the rule read: scheme, host and port
// must name the same place, a port of 0 on either side being the scheme's
// own and the letter case of a name not counting.
TEST(HttpUrl, ASplitThatNamesAnotherPlaceThanTheRuleReadIsRefused) {
    auto read = [](bool secure, const wchar_t* host, int port) {
        WebUrlAuthority authority;
        authority.secure = secure;
        authority.host = host;
        authority.port = port;
        return authority;
    };
    auto split = [](bool secure, const wchar_t* host, INTERNET_PORT port) {
        HttpUrlParts parts;
        parts.valid = true;
        parts.secure = secure;
        parts.host = host;
        parts.port = port;
        parts.object = L"/";
        return parts;
    };
    struct Case {
        const char* what;
        WebUrlAuthority read;
        HttpUrlParts split;
        bool matches;
    } cases[] = {
        {"the same", read(false, L"good.example", 8080), split(false, L"good.example", 8080), true},
        {"letter case", read(false, L"Good.Example", 0), split(false, L"good.example", 80), true},
        {"the rule's empty port", read(false, L"host", 0), split(false, L"host", 80), true},
        {"the split's port 0", read(false, L"host", 0), split(false, L"host", 0), true},
        {"the split's port 0 over TLS", read(true, L"host", 443), split(true, L"host", 0), true},
        {"an IPv6 host in brackets", read(false, L"[::1]", 8080), split(false, L"[::1]", 8080), true},
        {"another host", read(false, L"good.example", 0), split(false, L"evil.example", 0), false},
        {"a host cut short", read(false, L"good.example", 0), split(false, L"good.exampl", 80), false},
        {"another port", read(false, L"host", 8080), split(false, L"host", 8081), false},
        {"the scheme's own port against another", read(false, L"host", 0), split(false, L"host", 81), false},
        {"port 0 is not the other scheme's", read(true, L"host", 0), split(true, L"host", 80), false},
        {"another scheme", read(true, L"host", 0), split(false, L"host", 443), false},
        {"an IPv6 host split apart", read(false, L"[::1]", 0), split(false, L"[:", 1), false},
        {"a split that failed", read(false, L"host", 0), HttpUrlParts(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitMatchesRule(c.read, c.split), c.matches) << c.what;
}

// RFC 3986's own examples (section 5.4) against its base.
TEST(UrlReference, TheRfcsExamplesResolve) {
    const std::wstring base = L"http://a/b/c/d;p?q";
    struct Case {
        const wchar_t* reference;
        const wchar_t* target;
    } cases[] = {
        // 5.4.1, normal examples.
        {L"g:h", L"g:h"},
        {L"g", L"http://a/b/c/g"},
        {L"./g", L"http://a/b/c/g"},
        {L"g/", L"http://a/b/c/g/"},
        {L"/g", L"http://a/g"},
        {L"//g", L"http://g"},
        {L"?y", L"http://a/b/c/d;p?y"},
        {L"g?y", L"http://a/b/c/g?y"},
        {L"#s", L"http://a/b/c/d;p?q#s"},
        {L"g#s", L"http://a/b/c/g#s"},
        {L"g?y#s", L"http://a/b/c/g?y#s"},
        {L";x", L"http://a/b/c/;x"},
        {L"g;x", L"http://a/b/c/g;x"},
        {L"g;x?y#s", L"http://a/b/c/g;x?y#s"},
        {L"", L"http://a/b/c/d;p?q"},
        {L".", L"http://a/b/c/"},
        {L"./", L"http://a/b/c/"},
        {L"..", L"http://a/b/"},
        {L"../", L"http://a/b/"},
        {L"../g", L"http://a/b/g"},
        {L"../..", L"http://a/"},
        {L"../../", L"http://a/"},
        {L"../../g", L"http://a/g"},
        // 5.4.2, abnormal examples.
        {L"../../../g", L"http://a/g"},
        {L"../../../../g", L"http://a/g"},
        {L"/./g", L"http://a/g"},
        {L"/../g", L"http://a/g"},
        {L"g.", L"http://a/b/c/g."},
        {L".g", L"http://a/b/c/.g"},
        {L"g..", L"http://a/b/c/g.."},
        {L"..g", L"http://a/b/c/..g"},
        {L"./../g", L"http://a/b/g"},
        {L"./g/.", L"http://a/b/c/g/"},
        {L"g/./h", L"http://a/b/c/g/h"},
        {L"g/../h", L"http://a/b/c/h"},
        {L"g;x=1/./y", L"http://a/b/c/g;x=1/y"},
        {L"g;x=1/../y", L"http://a/b/c/y"},
        {L"g?y/./x", L"http://a/b/c/g?y/./x"},
        {L"g?y/../x", L"http://a/b/c/g?y/../x"},
        {L"g#s/./x", L"http://a/b/c/g#s/./x"},
        {L"g#s/../x", L"http://a/b/c/g#s/../x"},
        // A strict parser's reading; the RFC allows "http://a/b/c/g" only
        // for backward compatibility.
        {L"http:g", L"http:g"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow(ResolveUrlReference(base, c.reference)), Narrow(c.target)) << Narrow(c.reference);
    }
}

// Where a redirect leads, decided before any request: the Location read
// against the address it came from, the web-address rule on the result, no
// step from https down to http, and at most kMaxRedirects hops.
TEST(RedirectHop, EachHopIsCheckedBeforeItIsAsked) {
    const HttpUrlParts plain = SplitHttpUrl(L"http://127.0.0.1:8080/a/b.ini?x=1");
    const HttpUrlParts secure = SplitHttpUrl(L"https://example.test/a/b");
    ASSERT_TRUE(plain.valid && secure.valid);
    struct Case {
        const char* what;
        const HttpUrlParts& from;
        std::wstring location;
        int followed;
        DWORD error;
        std::wstring address;  // when followed
        std::wstring asked;    // when followed and other than address
    } cases[] = {
        {"relative name", plain, L"c.ini", 0, 0, L"http://127.0.0.1:8080/a/c.ini"},
        {"absolute path", plain, L"/z?q=2", 0, 0, L"http://127.0.0.1:8080/z?q=2"},
        {"dot segments", plain, L"../../z/./c.ini", 0, 0, L"http://127.0.0.1:8080/z/c.ini"},
        {"only a query", plain, L"?y=2", 0, 0, L"http://127.0.0.1:8080/a/b.ini?y=2"},
        {"only a fragment", plain, L"#part", 0, 0, L"http://127.0.0.1:8080/a/b.ini?x=1#part",
         L"http://127.0.0.1:8080/a/b.ini?x=1"},
        {"a fragment after a path", plain, L"/z#part", 0, 0, L"http://127.0.0.1:8080/z#part",
         L"http://127.0.0.1:8080/z"},
        {"a '#' before an '@'", plain, L"http://good.example#@evil.example:?", 0, 0,
         L"http://good.example#@evil.example:?", L"http://good.example/"},
        {"other host, up to https", plain, L"https://example.test/r", 0, 0, L"https://example.test/r"},
        {"https to https", secure, L"https://other.test:8443/b", 0, 0, L"https://other.test:8443/b"},
        {"https, relative", secure, L"/c", 0, 0, L"https://example.test/c"},
        {"https to http", secure, L"http://example.test/b", 0, ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR, L""},
        {"https to http by its own port", secure, L"http://example.test:443/b", 0,
         ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR, L""},
        {"user part", plain, L"http://user:pw@example.test/", 0, ERROR_INTERNET_INVALID_URL, L""},
        {"octal host", plain, L"http://010.0.0.1/", 0, ERROR_INTERNET_INVALID_URL, L""},
        {"hex host", plain, L"http://0x7f.0.0.1:8080/", 0, ERROR_INTERNET_INVALID_URL, L""},
        {"one hex number", plain, L"http://0x7f000001:8080/", 0, ERROR_INTERNET_INVALID_URL, L""},
        {"full-width digits", plain, L"http://\uFF11\uFF12\uFF17.\uFF10.\uFF10.\uFF11:8080/", 0,
         ERROR_INTERNET_INVALID_URL, L""},
        {"blank in the host", plain, L"http://exa mple.test/", 0, ERROR_INTERNET_INVALID_URL, L""},
        {"ftp", plain, L"ftp://example.test/x", 0, ERROR_INTERNET_INVALID_URL, L""},
        {"last hop within the limit", plain, L"/z", kMaxRedirects - 1, 0, L"http://127.0.0.1:8080/z"},
        {"one hop past the limit", plain, L"/z", kMaxRedirects, ERROR_HTTP_REDIRECT_FAILED, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RedirectHop hop = NextRedirectHop(c.from, c.location, c.followed);
        EXPECT_EQ(hop.error, c.error);
        EXPECT_EQ(hop.url.valid, c.error == 0);
        if (c.error == 0) {
            EXPECT_EQ(Narrow(hop.address), Narrow(c.address));
            EXPECT_EQ(Narrow(JoinHttpUrl(hop.url)), Narrow(c.asked.empty() ? c.address : c.asked));
        }
    }
}

class DownloadToFileTest : public LoopbackTest {};

TEST_F(DownloadToFileTest, WritesTheWholeBodyOverAnExistingFile) {
    std::string body = BinaryBody(12000);
    Serve("blob.bin", Reply(200, body));
    std::wstring target = FileInFolder(L"blob.bin");
    ASSERT_TRUE(WriteBytes(target, "old content"));

    EXPECT_EQ(1, DownloadToFile(UrlOf("blob.bin").c_str(), target.c_str(), false));
    EXPECT_EQ(body, ReadBytes(target));
    EXPECT_EQ(std::vector<std::wstring>{L"blob.bin"}, FilesInFolder());
}

TEST_F(DownloadToFileTest, SkipFlagWithAnExistingFileMakesNoRequest) {
    Serve("skip.bin", Reply(200, "new"));
    std::wstring target = FileInFolder(L"skip.bin");
    ASSERT_TRUE(WriteBytes(target, "old"));

    EXPECT_EQ(1, DownloadToFile(UrlOf("skip.bin").c_str(), target.c_str(), true));
    EXPECT_EQ("old", ReadBytes(target));
    EXPECT_EQ(0u, RequestCount("skip.bin"));

    // Without the file the flag does not stop the download.
    ::DeleteFileW(target.c_str());
    EXPECT_EQ(1, DownloadToFile(UrlOf("skip.bin").c_str(), target.c_str(), true));
    EXPECT_EQ("new", ReadBytes(target));
    EXPECT_EQ(1u, RequestCount("skip.bin"));
}

// An error page, a body cut short, a refused connection and URLs that are
// not http(s): each is a failure, and the file at the target stays as it
// was (here: an older download), with nothing else left beside it.
TEST_F(DownloadToFileTest, FailuresLeaveTheTargetAsItWas) {
    LoopbackRoute cut = Reply(200, BinaryBody(20000));
    cut.truncateAfter = 7000;
    Serve("missing.bin", Reply(404, "<html><body>not here</body></html>"));
    Serve("cut.bin", cut);
    std::wstring refused = L"http://127.0.0.1:" + std::to_wstring(UnusedLoopbackPort()) + L"/x.bin";

    struct Case {
        const char* what;
        std::wstring url;
    } cases[] = {
        {"error page", UrlOf("missing.bin")},
        {"cut-off body", UrlOf("cut.bin")},
        {"refused", refused},
        {"ftp", L"ftp://127.0.0.1/http/x.bin"},
        {"file", L"file:///C:/windows/http.txt"},
    };
    std::wstring target = FileInFolder(L"keep.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(target, "previous download"));
        EXPECT_EQ(0, DownloadToFile(c.url.c_str(), target.c_str(), false));
        EXPECT_EQ("previous download", ReadBytes(target));
        EXPECT_EQ(std::vector<std::wstring>{L"keep.bin"}, FilesInFolder());
    }

    // Without an older file, a failure creates none.
    ::DeleteFileW(target.c_str());
    EXPECT_EQ(0, DownloadToFile(UrlOf("missing.bin").c_str(), target.c_str(), false));
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(DownloadToFileTest, MissingTargetFolderFails) {
    Serve("nofolder.bin", Reply(200, "data"));
    std::wstring target = FileInFolder(L"no such folder\\file.bin");
    EXPECT_EQ(0, DownloadToFile(UrlOf("nofolder.bin").c_str(), target.c_str(), false));
    EXPECT_FALSE(FileExists(target.c_str()));
}

class FetchToCacheTest : public LoopbackTest {
    // The repair box's tests empty the cache meanwhile otherwise.
    UrlCacheLock m_cacheLock;
};

// A network check whose answer the test sets, counting how often it is asked.
struct FakeNetwork {
    std::atomic<bool> alive{true};
    std::atomic<int> checks{0};
    COnlineFlag::AliveCheck Check() {
        return [this] {
            ++checks;
            return alive.load();
        };
    }
};

TEST_F(FetchToCacheTest, EveryCallReturnsAFreshCopy) {
    FakeNetwork network;
    COnlineFlag online(network.Check());
    std::wstring url = UrlOf("list.ini");

    Serve("list.ini", Reply(200, "[url]\r\nversion=1\r\n"));
    CString first = FetchToCache(url.c_str(), &online);
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ("[url]\r\nversion=1\r\n", ReadBytes(first.str()));

    Serve("list.ini", Reply(200, "[url]\r\nversion=2\r\n"));
    CString second = FetchToCache(url.c_str(), &online);
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_EQ("[url]\r\nversion=2\r\n", ReadBytes(second.str()));
    if (second != first) {
        EXPECT_FALSE(FileExists(first)) << "the old copy's file is removed";
    }
    EXPECT_EQ(2u, RequestCount("list.ini"));
    EXPECT_EQ(2, network.checks.load());
}

TEST_F(FetchToCacheTest, ACopyHeldOpenIsNotReturnedAsTheNewOne) {
    std::wstring url = UrlOf("held.ini");
    Serve("held.ini", Reply(200, "old"));
    CString first = FetchToCache(url.c_str(), nullptr);
    ASSERT_FALSE(first.IsEmpty());
    // A reader that shares neither writing nor deleting keeps the old file.
    HANDLE reader = ::CreateFileW(first, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);

    Serve("held.ini", Reply(200, "new"));
    CString second = FetchToCache(url.c_str(), nullptr);
    ::CloseHandle(reader);
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ("new", ReadBytes(second.str()));
    EXPECT_EQ(2u, RequestCount("held.ini"));
}

TEST_F(FetchToCacheTest, AFailedFetchGivesEmptyTextAndDropsTheOldCopy) {
    std::wstring url = UrlOf("gone.ini");
    Serve("gone.ini", Reply(200, "[update]\r\nver=1\r\n"));
    CString first = FetchToCache(url.c_str(), nullptr);
    ASSERT_FALSE(first.IsEmpty());

    LoopbackRoute cut = Reply(200, BinaryBody(5000));
    cut.truncateAfter = 100;
    const LoopbackRoute failures[] = {Reply(404, "<html><body>not found</body></html>"), cut};
    for (const auto& failure : failures) {
        Serve("gone.ini", failure);
        EXPECT_TRUE(FetchToCache(url.c_str(), nullptr).IsEmpty());
        EXPECT_TRUE(GetUrlCacheFile(url.c_str()).IsEmpty()) << "no copy of the URL stays in the cache";
        EXPECT_FALSE(FileExists(first));
    }
}

TEST_F(FetchToCacheTest, OfflineMakesNoRequestAndStoresTheFlag) {
    FakeNetwork network;
    network.alive = false;
    COnlineFlag online(network.Check(), true);
    Serve("offline.ini", Reply(200, "x"));

    EXPECT_TRUE(FetchToCache(UrlOf("offline.ini").c_str(), &online).IsEmpty());
    EXPECT_FALSE(online.IsOnline());
    EXPECT_EQ(0u, RequestCount("offline.ini"));

    network.alive = true;
    EXPECT_FALSE(FetchToCache(UrlOf("offline.ini").c_str(), &online).IsEmpty());
    EXPECT_TRUE(online.IsOnline());
    EXPECT_EQ(1u, RequestCount("offline.ini"));
}

class HttpGetStringTest : public LoopbackTest {};

TEST_F(HttpGetStringTest, ReplyLinesAreJoinedAndDecoded) {
    struct Case {
        const char* name;
        std::string body;
        std::wstring text;
    } cases[] = {
        {"one.txt", "1\r\n", L"1"},
        {"lines.txt", "ab\r\ncd\nef\r\n", L"abcdef"},
        {"chinese.txt", "\xe4\xb8\xad\xe6\x96\x87\r\n", L"中文"},
        {"empty.txt", "", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.name, Reply(200, c.body));
        EXPECT_EQ(c.text, HttpGetString(UrlOf(c.name, L"portal").c_str(), nullptr).str());
    }
}

TEST_F(HttpGetStringTest, FailuresGiveMinusOne) {
    LoopbackRoute slow = Reply(200, "late");
    slow.delaySeconds = 6;  // beyond the 2 s receive time-out
    Serve("error.txt", Reply(404, "<html><body>not found</body></html>"));
    Serve("slow.txt", slow);
    struct Case {
        const char* what;
        std::wstring url;
    } cases[] = {
        {"error page", UrlOf("error.txt", L"portal")},
        {"no answer in time", UrlOf("slow.txt", L"portal")},
        {"refused", L"http://127.0.0.1:" + std::to_wstring(UnusedLoopbackPort()) + L"/x"},
        {"not http", L"ftp://127.0.0.1/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(L"-1", HttpGetString(c.url.c_str(), nullptr).str());
    }
}

TEST_F(HttpGetStringTest, OfflineFlagGivesMinusOneWithoutARequest) {
    FakeNetwork network;
    COnlineFlag online(network.Check(), false);
    Serve("offline.txt", Reply(200, "1"));

    EXPECT_EQ(L"-1", HttpGetString(UrlOf("offline.txt", L"portal").c_str(), &online).str());
    EXPECT_EQ(0u, RequestCount("offline.txt"));
    EXPECT_EQ(0, network.checks.load()) << "the flag is read, not refreshed";

    online.SetOnline(true);
    EXPECT_EQ(L"1", HttpGetString(UrlOf("offline.txt", L"portal").c_str(), &online).str());
}

class BoundedRequestTest : public LoopbackTest {
protected:
    // Seconds since the test's clock was started.
    static double SecondsSince(const LARGE_INTEGER& start) {
        LARGE_INTEGER now, frequency;
        ::QueryPerformanceCounter(&now);
        ::QueryPerformanceFrequency(&frequency);
        return double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    }
    static LARGE_INTEGER Now() {
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        return now;
    }
    // Each bounded helper's call on url, true when it failed as it should,
    // with nothing kept (target is where the download would go).
    struct BoundedCall {
        std::string what;
        std::function<bool()> call;
    };
    static std::vector<BoundedCall> BoundedCalls(const std::wstring& url, const std::wstring& target,
                                                 const DownloadLimits& limits) {
        return {
            {"FetchToCacheWithin",
             [=] {
                 return FetchToCacheWithin(url.c_str(), nullptr, limits).IsEmpty() &&
                        GetUrlCacheFile(url.c_str()).IsEmpty();
             }},
            {"HttpGetStringWithin",
             [=] { return HttpGetStringWithin(url.c_str(), nullptr, limits) == L"-1"; }},
            {"DownloadToFileWithin",
             [=] {
                 return DownloadToFileWithin(url.c_str(), target.c_str(), limits) == 0 &&
                        !FileExists(target.c_str());
             }},
        };
    }
    UrlCacheLock m_cacheLock;
};

// The ways a host answers at once and then sends one byte a second: of a
// body its length announced, or of the first chunk line of a chunked body,
// inside which the reader waits for the line's end (either would take ten
// minutes, and no receive time-out ever trips).
struct Trickle {
    const char* what;
    double body, chunkLine;  // seconds between bytes
};
const Trickle kTrickles[] = {{"body", 1.0, 0}, {"chunk line", 0, 1.0}};

// Each bounded call gives up on a trickling host by its overall limit (plus
// one receive time-out for a body's reader under way), with nothing kept,
// whether it keeps the body in memory (a size limit) or writes it to a file
// (none). The calls of a case run side by side, each timed on its own and
// held to its own limits plus a loaded machine's slack, far below the
// trickle. What the workers still write is gone once the host lets go.
TEST_F(BoundedRequestTest, ATricklingHostEndsEachCallWithinItsLimit) {
    const std::string body = "[url]\r\nurl=http://a/p?id=" + std::string(600, 'x') + "\r\n";
    for (const Trickle& stall : kTrickles) {
        SCOPED_TRACE(stall.what);
        const std::string name = std::string(stall.body ? "body" : "chunk") + "-trickle.ini";
        LoopbackRoute trickle = Reply(200, body);
        trickle.trickleSeconds = stall.body;
        trickle.trickleChunkSeconds = stall.chunkLine;
        trickle.releaseFile = HoldHosts();
        Serve(name, trickle);
        std::vector<BoundedCall> calls;
        std::vector<double> bounds;
        for (const DownloadLimits& limits :
             {DownloadLimits{2000, 2000, 3000, 0}, DownloadLimits{2000, 2000, 3000, 4096}}) {
            const bool inMemory = limits.maxBytes != 0;
            for (const auto& c : BoundedCalls(
                     UrlOf(name), FileInFolder(inMemory ? L"in-memory.ini" : L"in-file.ini"), limits)) {
                calls.push_back({c.what + std::string(inMemory ? ", in memory" : ", into a file"), c.call});
                bounds.push_back(harness::CallBoundSeconds(limits.totalMs, LateAllowanceMs(limits)));
            }
        }
        struct Result {
            bool failedAsItShould = false;
            double seconds = 0;
        };
        std::vector<Result> results(calls.size());
        std::vector<std::thread> callers;
        for (size_t i = 0; i < calls.size(); ++i) {
            callers.emplace_back([&calls, &results, i] {
                const LARGE_INTEGER start = Now();
                results[i].failedAsItShould = calls[i].call();
                results[i].seconds = SecondsSince(start);
            });
        }
        for (std::thread& caller : callers) caller.join();
        for (size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE(calls[i].what);
            EXPECT_TRUE(results[i].failedAsItShould);
            EXPECT_LT(results[i].seconds, bounds[i]) << "the call waited past its limits";
        }
        EXPECT_EQ(RequestCount(name), calls.size());
        ReleaseHosts();
        EXPECT_TRUE(harness::WaitUntil([&] { return FilesInFolder().empty(); }, 60000))
            << "a temporary file stayed";
    }
}

// The whole limit covers what comes before the body too. A host that sends
// its status line at once and then one header line a second (its headers
// would take ten minutes, and no receive time-out ever trips): each bounded
// call, the portal's client among them, gives up by its deadline with
// nothing kept, within its limits plus a loaded machine's slack.
TEST_F(BoundedRequestTest, SlowHeadersEndEachCallByItsDeadline) {
    LoopbackRoute slowHead = Reply(200, "[url]\r\nurl=http://a/p?id=1\r\n");
    slowHead.trickleHeadersSeconds = 1;
    slowHead.releaseFile = HoldHosts();
    Serve("head.ini", slowHead);
    const DownloadLimits limits = {2000, 2000, 3000, 0};
    const std::wstring url = UrlOf("head.ini");
    CHttpClient client;
    client.SetTimeouts(2000, 2000);
    client.SetBodyLimits(3000, 4096);
    std::vector<BoundedCall> cases = BoundedCalls(url, FileInFolder(L"bounded.ini"), limits);
    cases.push_back({"CHttpClient", [&] {
                         CString text = L"previous";
                         return client.Get(url.c_str(), text) == CHttpClient::kTimeout && text.IsEmpty();
                     }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = RequestCount("head.ini");
        const LARGE_INTEGER start = Now();
        EXPECT_TRUE(c.call());
        EXPECT_LT(SecondsSince(start), harness::CallBoundSeconds(limits.totalMs, LateAllowanceMs(limits)))
            << "the call waited past its limits";
        EXPECT_EQ(RequestCount("head.ini"), before + 1);
    }
    EXPECT_EQ(FilesInFolder().size(), 0u) << "no temporary file stays";
}

// Every call that follows redirects, with a whole limit or without, the
// portal's client among them: each of the first requests to a host that
// redirects to itself is followed, up to the hop limit, and the next
// redirect fails the call (as a redirect failure: an error, not a
// time-out). The server counts what it saw.
TEST_F(BoundedRequestTest, ARedirectLoopEndsAfterTheHopLimit) {
    LoopbackRoute loop = Reply(302, "");
    loop.headers = {{"Location", Narrow(UrlOf("loop.ini"))}};
    Serve("loop.ini", loop);
    const std::wstring url = UrlOf("loop.ini");
    const std::wstring target = FileInFolder(L"loop.ini");
    std::vector<BoundedCall> cases = BoundedCalls(url, target, {2000, 2000, 120000, 0});
    cases.push_back({"HttpGetString", [=] { return HttpGetString(url.c_str(), nullptr) == L"-1"; }});
    cases.push_back({"FetchToCache", [=] {
                         return FetchToCache(url.c_str(), nullptr).IsEmpty() &&
                                GetUrlCacheFile(url.c_str()).IsEmpty();
                     }});
    cases.push_back({"DownloadToFile", [=] {
                         return DownloadToFile(url.c_str(), target.c_str(), false) == 0 &&
                                !FileExists(target.c_str());
                     }});
    cases.push_back({"CHttpClient", [&] {
                         CHttpClient client;
                         client.SetTimeouts(2000, 2000);
                         client.SetBodyLimits(120000, 4096);
                         CString text = L"previous";
                         return client.Get(url.c_str(), text) == CHttpClient::kError && text.IsEmpty();
                     }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = RequestCount("loop.ini");
        EXPECT_TRUE(c.call());
        EXPECT_EQ(RequestCount("loop.ini"), before + 1 + kMaxRedirects);
    }
    EXPECT_EQ(FilesInFolder().size(), 0u) << "no temporary file stays";
}

// A redirect to an address the web-address rule refuses fails the request,
// and nobody asks that address, although it leads to a host that answers:
// a user part before the host, a host of numbers with leading zeros (which
// the platform reads as octal), a scheme other than http(s).
TEST_F(BoundedRequestTest, ARedirectToAnAddressTheRuleRefusesFailsTheRequest) {
    Serve("target.txt", Reply(200, "1"));
    const std::string target = Narrow(UrlOf("target.txt", L"portal"));
    const std::string host = "127.0.0.1";
    const size_t at = target.find(host);
    ASSERT_NE(at, std::string::npos);
    struct Case {
        const char* what;
        std::string location;
    } cases[] = {
        {"user part", std::string(target).replace(at, host.size(), "user:pw@" + host)},
        {"octal host", std::string(target).replace(at, host.size(), "127.000.000.001")},
        {"hex host", std::string(target).replace(at, host.size(), "0x7f.0.0.1")},
        {"hex and fewer parts", std::string(target).replace(at, host.size(), "0x7f.1")},
        {"ftp", "ftp" + target.substr(target.find("://"))},
    };
    const DownloadLimits limits = {2000, 2000, 60000, 4096};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "refused-" + std::to_string(++n);
        LoopbackRoute redirect = Reply(302, "");
        redirect.headers = {{"Location", c.location}};
        Serve(name, redirect);
        const std::wstring url = UrlOf(name);
        const size_t asked = RequestCount("target.txt");
        EXPECT_EQ(L"-1", HttpGetStringWithin(url.c_str(), nullptr, limits).str());
        EXPECT_EQ(0, DownloadToFileWithin(url.c_str(), FileInFolder(L"refused.txt").c_str(), limits));
        CHttpClient client;
        client.SetBodyLimits(60000, 4096);
        CString text;
        EXPECT_EQ(CHttpClient::kError, client.Get(url.c_str(), text));
        EXPECT_EQ(RequestCount(name), 3u);
        EXPECT_EQ(RequestCount("target.txt"), asked) << "the refused address was asked";
    }
    EXPECT_TRUE(FilesInFolder().empty());
}

// The first address of a request passes the same rule as every hop, inside
// the helpers, whoever calls them: a host the platform reads as 127.0.0.1
// (hex, octal, fewer parts, one number) is refused, and nobody asks it,
// although a host there answers.
TEST_F(BoundedRequestTest, AFirstAddressTheRuleRefusesIsNeverAsked) {
    Serve("first.txt", Reply(200, "1"));
    const std::wstring target = UrlOf("first.txt", L"portal");
    const std::wstring host = L"127.0.0.1";
    const size_t at = target.find(host);
    ASSERT_NE(at, std::wstring::npos);
    const DownloadLimits limits = {2000, 2000, 60000, 4096};
    for (const wchar_t* form : {L"0x7f.0.0.1", L"0x7f000001", L"2130706433", L"127.1", L"0177.0.0.1",
                                L"127.000.000.001"}) {
        const std::wstring url = std::wstring(target).replace(at, host.size(), form);
        SCOPED_TRACE(Narrow(url));
        const size_t asked = RequestCount("first.txt");
        EXPECT_EQ(L"-1", HttpGetStringWithin(url.c_str(), nullptr, limits).str());
        EXPECT_EQ(L"-1", HttpGetString(url.c_str(), nullptr).str());
        EXPECT_TRUE(FetchToCacheWithin(url.c_str(), nullptr, limits).IsEmpty());
        EXPECT_TRUE(FetchToCache(url.c_str(), nullptr).IsEmpty());
        EXPECT_EQ(0, DownloadToFileWithin(url.c_str(), FileInFolder(L"first.txt").c_str(), limits));
        EXPECT_EQ(0, DownloadToFile(url.c_str(), FileInFolder(L"first.txt").c_str(), false));
        for (DWORD totalMs : {DWORD{0}, DWORD{60000}}) {
            CHttpClient client;
            client.SetBodyLimits(totalMs, 4096);
            CString text;
            EXPECT_EQ(CHttpClient::kError, client.Get(url.c_str(), text));
        }
        EXPECT_EQ(RequestCount("first.txt"), asked) << "the refused address was asked";
    }
    EXPECT_TRUE(FilesInFolder().empty());
}

// A bounded request follows redirects as WinINet would, an absolute or a
// relative Location, a chain of them, across hosts, and takes the last reply.
TEST_F(BoundedRequestTest, RedirectsWithinTheLimitAreFollowedToTheReply) {
    Serve("target.txt", Reply(200, "12\r\n34"));
    LoopbackRoute absolute = Reply(302, "");
    absolute.headers = {{"Location", Narrow(UrlOf("target.txt", L"portal"))}};
    Serve("absolute", absolute);
    LoopbackRoute relative = Reply(301, "");
    relative.headers = {{"Location", "absolute"}};
    Serve("relative", relative);
    LoopbackRoute see = Reply(303, "");
    see.headers = {{"Location", PathOf("relative")}};
    Serve("see", see);
    const DownloadLimits limits = {2000, 2000, 60000, 0};
    for (const char* name : {"absolute", "relative", "see"}) {
        SCOPED_TRACE(name);
        const std::wstring url = UrlOf(name);
        EXPECT_EQ(L"1234", HttpGetStringWithin(url.c_str(), nullptr, limits).str());
        const CString cached = FetchToCacheWithin(url.c_str(), nullptr, limits);
        ASSERT_FALSE(cached.IsEmpty());
        EXPECT_EQ("12\r\n34", ReadBytes(cached.str()));
        CHttpClient client;
        client.SetBodyLimits(60000, 4096);
        CString text;
        EXPECT_EQ(CHttpClient::kReplyReceived, client.Get(url.c_str(), text));
        EXPECT_EQ(L"12\r\n34", text.str());
    }
}

// Pieces that come one by one are put together whole when they all come
// within the limits.
TEST_F(BoundedRequestTest, ASlowReplyWithinTheLimitsComesWhole) {
    LoopbackRoute slow = Reply(200, "12\r\n34");
    slow.trickleSeconds = 0.2;
    Serve("slow.txt", slow);
    EXPECT_EQ(L"1234", HttpGetStringWithin(UrlOf("slow.txt", L"portal").c_str(), nullptr,
                                           DownloadLimits{2000, 2000, 60000, 16})
                           .str());
}

TEST_F(BoundedRequestTest, ABodyLongerThanTheSizeLimitIsRefused) {
    const std::string fits = BinaryBody(4096);
    Serve("fits.bin", Reply(200, fits));
    Serve("over.bin", Reply(200, BinaryBody(4097)));
    const DownloadLimits limits = {2000, 2000, 60000, 4096};
    const std::wstring target = FileInFolder(L"body.bin");

    const CString cached = FetchToCacheWithin(UrlOf("fits.bin").c_str(), nullptr, limits);
    ASSERT_FALSE(cached.IsEmpty());
    EXPECT_EQ(fits, ReadBytes(cached.str()));
    EXPECT_EQ(1, DownloadToFileWithin(UrlOf("fits.bin").c_str(), target.c_str(), limits));
    EXPECT_EQ(fits, ReadBytes(target));

    const std::wstring over = UrlOf("over.bin");
    EXPECT_TRUE(FetchToCacheWithin(over.c_str(), nullptr, limits).IsEmpty());
    EXPECT_TRUE(GetUrlCacheFile(over.c_str()).IsEmpty());
    EXPECT_EQ(0, DownloadToFileWithin(over.c_str(), target.c_str(), limits));
    EXPECT_EQ(fits, ReadBytes(target)) << "the file from before stays";
    EXPECT_EQ(L"-1", HttpGetStringWithin(over.c_str(), nullptr, limits).str());
}

}  // namespace
