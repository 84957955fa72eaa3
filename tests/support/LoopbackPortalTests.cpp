// The loopback portal's own rules, as the tests rely on them.

#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/LoopbackPortal.h"

namespace {

std::string Fetch(const std::wstring& url) {
    std::string body;
    HINTERNET session = ::InternetOpenW(L"support-tests", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!session) return body;
    HINTERNET request = ::InternetOpenUrlW(session, url.c_str(), nullptr, 0,
                                           INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (request) {
        char buffer[4096];
        DWORD read = 0;
        while (::InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0)
            body.append(buffer, read);
        ::InternetCloseHandle(request);
    }
    ::InternetCloseHandle(session);
    return body;
}

}  // namespace

// The server reads the route files in name order and the last match wins:
// so it must stay past the ninth route a test adds for one path.
TEST(LoopbackPortalRoutes, TheLastOfManyAddedRoutesWins) {
    LoopbackPortal portal;
    ASSERT_TRUE(portal.IsReady()) << portal.Problem();
    const std::string path = "/support/route-order-" + std::to_string(::GetCurrentProcessId());
    for (int i = 1; i <= 12; ++i) {
        LoopbackRoute route;
        route.path = path;
        route.body = "route " + std::to_string(i);
        portal.AddRoute(route);
    }
    EXPECT_EQ(Fetch(portal.Base(L"portal") + std::wstring(path.begin(), path.end())), "route 12");
}
