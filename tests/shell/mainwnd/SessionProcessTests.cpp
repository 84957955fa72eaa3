// The client program's portal session against the loopback portal: one
// signed API request at start, in the order the portal reads its keys, whose
// signature the portal can recompute with the key from the settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "portal/PortalSession.h"
#include "shell/resource.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/Utf8.h"

using namespace harness;

namespace {

// Launches the real client as a separate process with its settings pointed at a loopback server,
// then checks the one request that server logged. The host address and key must be in the settings
// file before the process starts, and the log is read only once the main window is visible. The
// signature and user name are checked against values rebuilt from other parts of the same query.
const wchar_t kTestApiKey[] = L"t3stk3y9q8w7";

// The query text of a logged request.
std::string QueryOf(const std::string& logged) {
    // The capture runs to the next quote. An entry without a query field yields an empty string,
    // which the full match in the test rejects.
    std::smatch match;
    static const std::regex query("\"query\":\\s*\"([^\"]*)\"");
    return std::regex_search(logged, match, query) ? match[1].str() : std::string();
}

}  // namespace

TEST(SessionProgram, StartSendsOneSignedApiRequest) {
    LoopbackPortal portal;
    ASSERT_TRUE(portal.IsReady()) << portal.Problem();
    const LoopbackHost api = portal.OpenPrivateHost(L"portal");
    ASSERT_NE(api.port, 0);
    LoopbackRoute route;
    route.role = L"portal";
    route.path = "/?m=boxnusk&c=boxnuskapi&a=index*";
    route.port = api.port;
    route.body =
        "{\"userid\":\"1\",\"isBind\":1,\"isTgReg\":0,\"username\":\"tester\",\"url\":\"\",\"is_qiandao\":"
        "\"1\"}";
    portal.AddRoute(route);

    ProgramFolder folder;
    ::WritePrivateProfileStringW(L"hosts", L"portal", api.base.c_str(), folder.ConfigIni());
    ::WritePrivateProfileStringW(L"keys", L"apikey", kTestApiKey, folder.ConfigIni());
    Process client = Process::Start(folder / L"Velbox.exe");
    HWND main = WaitForWindow(WithProperty(L"Plaxa", client.Id()));
    ASSERT_NE(main, nullptr);
    // The request is made before the window is first shown.
    ASSERT_TRUE(WaitUntil([&] { return GetWindowState(main).visible; }));
    const auto requests = portal.RequestsFor("/", api.port);
    ASSERT_EQ(requests.size(), 1u);

    const std::string query = QueryOf(requests[0]);
    std::smatch parts;
    const std::regex form(
        "m=boxnusk&c=boxnuskapi&a=index&spid=boxnusk&username=([0-9A-F]*)&time=(-?[0-9]+)&gameid=tuiguang"
        "&serverid=&sign=([0-9a-f]{32})&uid=[^&]*&suid=[^&]*&mac=([0-9A-F-]*)&access_token=([0-9a-f]{32})"
        "&is_update=-?[0-9]+&-?[0-9]+");
    // The whole query must fit the pattern, so a missing, added or reordered key stops the test
    // before the captures are used.
    ASSERT_TRUE(std::regex_match(query, parts, form)) << query;
    std::string macWithoutDashes = parts[4].str();
    // remove only shifts the kept characters forward and erase cuts the leftover tail, so 00-1A-2B
    // becomes 001A2B.
    macWithoutDashes.erase(std::remove(macWithoutDashes.begin(), macWithoutDashes.end(), '-'),
                           macWithoutDashes.end());
    EXPECT_EQ(parts[1].str(), macWithoutDashes);
    const std::string user = parts[1].str(), time = parts[2].str();
    // Widening char by char is enough, since both captures hold only ASCII digits, letters A to F
    // and a minus sign.
    const CString sign = ApiSignature(std::wstring(user.begin(), user.end()).c_str(), kTestApiKey,
                                      std::wstring(time.begin(), time.end()).c_str());
    EXPECT_EQ(Narrow(sign.GetString()), parts[3].str()) << "signed with the settings' key";

    ::PostMessageW(main, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_TRUE(client.WaitForExit());
}
