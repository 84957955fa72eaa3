// The portal's host addresses: each role's host from the settings' "hosts"
// section, each missing or unusable one replaced by its built-in host, and
// the pages built on them; the index-page test on those addresses.

#include <gtest/gtest.h>

#include "portal/servers/PortalHosts.h"
#include "tests/support/TestFolder.h"

namespace {

// The built-in hosts.
constexpr wchar_t kPortal[] = L"http://www.velgame.cn";
constexpr wchar_t kClient[] = L"http://client.velgame.cn";
// Without a scheme, unlike the two bases: the pay role is read as a host name, with its port if it
// has one.
constexpr wchar_t kPayName[] = L"pay.velgame.cn";

// Filled by hand and not through FromIni, so the index-page test does not depend on how the
// settings are read.
PortalHosts DefaultHosts() {
    PortalHosts hosts;
    hosts.portalBase = kPortal;
    hosts.clientBase = kClient;
    hosts.payHostName = kPayName;
    return hosts;
}

// A settings file with the given "hosts" values (null: no key).
PortalHosts ReadHosts(const wchar_t* portal, const wchar_t* client, const wchar_t* pay) {
    TestFolder folder(L"hosts");
    const CString ini = folder / L"Config.ini";
    // A null value must skip the call, so that the key is really absent and not present with an
    // empty value. With three nulls nothing is written at all.
    if (portal) ::WritePrivateProfileStringW(L"hosts", L"portal", portal, ini);
    if (client) ::WritePrivateProfileStringW(L"hosts", L"client", client, ini);
    if (pay) ::WritePrivateProfileStringW(L"hosts", L"pay", pay, ini);
    return PortalHosts::FromIni(ini);
}

}  // namespace

TEST(PortalHosts, EachRoleTakesItsHostFromTheSettingsOrItsBuiltInOne) {
    const struct {
        const char* name;
        const wchar_t* portal;  // the settings' values
        const wchar_t* client;
        const wchar_t* pay;
        const wchar_t* portalBase;  // what is read
        const wchar_t* clientBase;
        const wchar_t* payHostName;
    } cases[] = {
        {"no settings", nullptr, nullptr, nullptr, kPortal, kClient, kPayName},
        {"the portal host alone", L"https://127.0.0.1:8125", nullptr, nullptr, L"https://127.0.0.1:8125",
         kClient, kPayName},
        {"the client host alone, its trailing slash dropped", nullptr, L"http://127.0.0.1:8124/", nullptr,
         kPortal, L"http://127.0.0.1:8124", kPayName},
        {"the pay host's name keeps its port and drops its scheme", nullptr, nullptr,
         L"https://127.0.0.1:8123", kPortal, kClient, L"127.0.0.1:8123"},
        {"an unusable value falls back for its own role only", L"http://127.0.0.1:8125",
         L"http://127.0.0.1:8124/client/", L"127.0.0.1:8123", L"http://127.0.0.1:8125", kClient, kPayName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PortalHosts hosts = ReadHosts(c.portal, c.client, c.pay);
        EXPECT_EQ(hosts.portalBase, c.portalBase);
        EXPECT_EQ(hosts.clientBase, c.clientBase);
        EXPECT_EQ(hosts.payHostName, c.payHostName);
    }
}

// Check-in and index stand on the client host, the service chat on the portal host. Different
// ports make a page built on the wrong base show up.
TEST(PortalHosts, EachPageStandsOnItsRolesHost) {
    const PortalHosts hosts = ReadHosts(L"http://127.0.0.1:8125", L"http://127.0.0.1:8124", nullptr);
    EXPECT_EQ(hosts.CheckInAddress(), L"http://127.0.0.1:8124/client/qiandao/");
    EXPECT_EQ(hosts.IndexAddress(), L"http://127.0.0.1:8124/client/index/");
    EXPECT_EQ(hosts.ServiceChatAddress(), L"http://127.0.0.1:8125/kefu/onlinekf/");
}

// Both markers are searched for anywhere in the text and with exact case, so a bare KVT=2 is
// enough and kvt=2 is not. The index address counts only whole, with its scheme and final slash:
// the https form of the same page fails, while the http form inside another page's query passes.
TEST(PortalHosts, IndexPagesHoldThePanelMarkerOrTheIndexAddress) {
    const PortalHosts hosts = DefaultHosts();
    const struct {
        const wchar_t* url;
        bool index;
    } cases[] = {
        {L"http://client.velgame.cn/client/index/", true},
        {L"http://client.velgame.cn/client/index/?u=abc", true},
        {L"http://www.velgame.cn/?m=game&KVT=2", true},
        {L"KVT=2", true},
        {L"http://www.velgame.cn/?go=http://client.velgame.cn/client/index/", true},
        {L"http://client.velgame.cn/client/index", false},
        {L"http://client.velgame.cn/Client/Index/", false},
        {L"https://client.velgame.cn/client/index/", false},
        {L"http://www.velgame.cn/?KVT=1", false},
        {L"http://www.velgame.cn/?kvt=2", false},
        {L"http://client.velgame.cn/client/userbar/", false},
        {L"", false},
    };
    // Prints the address on failure, as the rows have no names.
    for (const auto& c : cases) EXPECT_EQ(IsIndexUrl(c.url, hosts), c.index) << c.url;
}
