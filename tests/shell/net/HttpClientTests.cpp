// CHttpClient against the loopback portal: its headers, its three result
// codes, and a session that serves request after request.

#include <gtest/gtest.h>

#include "shell/net/HttpClient.h"
#include "tests/shell/net/NetTestSupport.h"

namespace {

class HttpClientTest : public LoopbackTest {};

LoopbackRoute Reply(int status, const std::string& body) {
    LoopbackRoute route;
    route.status = status;
    route.body = body;
    return route;
}

TEST_F(HttpClientTest, ReplyArrivesDecodedWithTheFixedHeadersSent) {
    Serve("api", Reply(200, "username=\xe5\xbc\xa0\xe4\xb8\x89\r\nbind=1"));
    CHttpClient client;
    CString text = L"previous";
    EXPECT_EQ(CHttpClient::kReplyReceived,
              client.Get((UrlOf("api", L"portal") + L"?a=index&u=x").c_str(), text));
    EXPECT_EQ(L"username=张三\r\nbind=1", text.str());

    auto requests = m_portal.RequestsFor(PathOf("api"));
    ASSERT_EQ(1u, requests.size());
    const std::string& request = requests[0];
    EXPECT_NE(std::string::npos, request.find("\"query\": \"a=index&u=x\""));
    EXPECT_NE(std::string::npos, request.find("\"Accept\": \"*,*/*\""));
    EXPECT_NE(std::string::npos, request.find("\"Accept-Language\": \"zh-cn\""));
    EXPECT_NE(std::string::npos, request.find("\"Content-Type\": \"application/x-www-form-urlencoded\""));
    EXPECT_NE(std::string::npos,
              request.find("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)"));
}

TEST_F(HttpClientTest, TextEndsAtTheFirstZeroByte) {
    Serve("zero", Reply(200, std::string("before\0after", 12)));
    CHttpClient client;
    CString text;
    EXPECT_EQ(CHttpClient::kReplyReceived, client.Get(UrlOf("zero", L"stats").c_str(), text));
    EXPECT_EQ(L"before", text.str());
}

// An error page is not the portal's reply: the callers look only at the
// text, which must not hold it.
TEST_F(HttpClientTest, ErrorStatusIsAnErrorWithEmptyText) {
    Serve("missing", Reply(404, "<html><body>not found</body></html>"));
    CHttpClient client;
    CString text = L"previous";
    EXPECT_EQ(CHttpClient::kError, client.Get(UrlOf("missing", L"portal").c_str(), text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(HttpClientTest, RefusedConnectionGivesOneAndSilenceGivesTwo) {
    LoopbackRoute silent = Reply(200, "too late");
    silent.delaySeconds = 8;
    Serve("silent", silent);
    Serve("after", Reply(200, "fine"));

    CHttpClient client;
    client.SetTimeouts(2000, 500);
    CString text = L"previous";
    std::wstring refused = L"http://127.0.0.1:" + std::to_wstring(UnusedLoopbackPort()) + L"/api";
    EXPECT_EQ(CHttpClient::kError, client.Get(refused.c_str(), text));
    EXPECT_TRUE(text.IsEmpty());

    text = L"previous";
    EXPECT_EQ(CHttpClient::kTimeout, client.Get(UrlOf("silent", L"portal").c_str(), text));
    EXPECT_TRUE(text.IsEmpty());

    // The session outlives failed requests.
    EXPECT_EQ(CHttpClient::kReplyReceived, client.Get(UrlOf("after", L"portal").c_str(), text));
    EXPECT_EQ(L"fine", text.str());
}

TEST_F(HttpClientTest, UrlThatIsNotHttpGivesOneWithoutARequest) {
    CHttpClient client;
    CString text = L"previous";
    for (const wchar_t* url : {L"ftp://127.0.0.1/api", L"127.0.0.1/api", L""}) {
        EXPECT_EQ(CHttpClient::kError, client.Get(url, text)) << Narrow(url);
        EXPECT_TRUE(text.IsEmpty());
    }
}

// The portal's reply on the window's thread: a host that answers at once and
// then sends a byte a second (its body would take ten minutes, and no
// receive time-out trips) ends at the body's whole-time limit, as a
// time-out; a body over the size limit is refused; a reply within both
// comes whole.
TEST_F(HttpClientTest, BodyLimitsEndATricklingHostAndRefuseAnOversizedReply) {
    LoopbackRoute trickle = Reply(200, "url=http://a/" + std::string(600, 'x'));
    trickle.trickleSeconds = 1;
    Serve("trickle", trickle);
    Serve("large", Reply(200, std::string(4097, 'y')));
    Serve("fits", Reply(200, std::string(4096, 'z')));

    CHttpClient client;
    client.SetTimeouts(2000, 2000);
    client.SetBodyLimits(3000, 4096);
    CString text = L"previous";
    LARGE_INTEGER start, now, frequency;
    ::QueryPerformanceCounter(&start);
    EXPECT_EQ(CHttpClient::kTimeout, client.Get(UrlOf("trickle", L"portal").c_str(), text));
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    // Far above the limit, so that a loaded machine cannot break it, and far below the trickle.
    EXPECT_LT(double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart), 120.0);
    EXPECT_TRUE(text.IsEmpty());

    EXPECT_EQ(CHttpClient::kError, client.Get(UrlOf("large", L"portal").c_str(), text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(CHttpClient::kReplyReceived, client.Get(UrlOf("fits", L"portal").c_str(), text));
    EXPECT_EQ(4096, text.GetLength());
}

}  // namespace
