// Where a page's new-window request goes (games panel or web tab asking),
// with the portal addresses from the hosts settings.

#include <gtest/gtest.h>

#include "portal/routing/NewWindowRoute.h"
#include "portal/servers/PortalHosts.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WebAddressCases.h"

namespace {

// Fixed addresses for the tests that read no settings file. The two bases carry a scheme but no
// trailing slash, because a page's address is the base plus a path that starts with one:
// clientBase and /client/qiandao/ give the check-in page.
PortalHosts DefaultHosts() {
    PortalHosts hosts;
    hosts.portalBase = L"http://www.velgame.cn";
    hosts.clientBase = L"http://client.velgame.cn";
    hosts.payHostName = L"pay.velgame.cn";
    return hosts;
}

using Action = NewWindowAction;

// Turns an action into words, so that a failed EXPECT_STREQ prints two readable names. A new
// enumerator needs its own case here: without one it yields "?", and two such actions would
// compare as equal.
const char* Name(Action action) {
    switch (action) {
        case Action::kDrop:
            return "drop";
        case Action::kPlayerTab:
            return "player tab";
        case Action::kWebTab:
            return "web tab";
        case Action::kLoadInAsker:
            return "load in asker";
        case Action::kLoginDialog:
            return "login dialog";
        case Action::kRegisterDialog:
            return "register dialog";
        case Action::kCheckInDialog:
            return "check-in dialog";
        case Action::kShellOpen:
            return "shell";
    }
    return "?";
}

// One address and the route expected for it. The rule is the number of the rule that matched, and
// it is set even when the action is kDrop. For a dropped address actedOn is not read, because the
// route's URL must then be empty.
struct RouteCase {
    const char* what;
    const wchar_t* url;
    int rule;
    Action action;
    const wchar_t* actedOn;  // null: the URL as given
};

// Runs each case once for each asker, so a case passes only if rule, action and URL are the same
// for both. What does depend on the asker, refreshPanelAfter, is left to a test of its own.
void ExpectRoutes(const RouteCase* cases, size_t count, const PortalHosts& hosts) {
    for (size_t i = 0; i < count; ++i) {
        const RouteCase& c = cases[i];
        for (NewWindowAsker asker : {NewWindowAsker::kGamesPanel, NewWindowAsker::kWebTab}) {
            NewWindowRoute route = RouteNewWindow(c.url, hosts, asker);
            // The rule is compared as well as the action because different rules can end in the
            // same action: rules 2 and 8 both open a web tab, and only the number tells them
            // apart.
            EXPECT_EQ(route.rule, c.rule) << c.what;
            EXPECT_STREQ(Name(route.action), Name(c.action)) << c.what;
            if (c.action != Action::kDrop) {
                // Compares the text exactly, so an address that is only passed on must come back
                // unchanged, case and query included. Only the pay marker cases name a different
                // URL.
                EXPECT_EQ(route.url, c.actedOn ? c.actedOn : c.url) << c.what;
            } else {
                EXPECT_TRUE(route.url.IsEmpty()) << c.what;
            }
        }
    }
}

}  // namespace

// The rules are tried in ascending order and the first match wins. An address with both the pay
// host and KVT=1 stops at rule 1, and one holding both the login and the register path stops at
// rule 4. Reordering the rules would change these rows.
TEST(NewWindowRoute, RulesInOrderWithTheirEdgeCases) {
    // Rule 2 inserts ml_pay=nuskbox& right after the pay host's "/?", so pay.velgame.cn/?KVT=3&g=5
    // becomes pay.velgame.cn/?ml_pay=nuskbox&KVT=3&g=5 behind its scheme. A marker at index 0 does
    // not count for rule 2, and the address falls through to rule 3. Rule 7 wants the whole
    // check-in address: a query, a missing final slash or other case sends it to rule 8.
    const RouteCase cases[] = {
        {"game", L"http://www.velgame.cn/?m=game&gid=12&KVT=1", 1, Action::kPlayerTab, nullptr},
        {"game and pay marker: the player first", L"http://pay.velgame.cn/?KVT=1", 1, Action::kPlayerTab,
         nullptr},
        {"pay marker after the scheme", L"http://pay.velgame.cn/?KVT=3&g=5", 2, Action::kWebTab,
         L"http://pay.velgame.cn/?ml_pay=nuskbox&KVT=3&g=5"},
        {"pay marker at index 0 is the asker's", L"pay.velgame.cn/?KVT=3", 3, Action::kLoadInAsker, nullptr},
        {"pay marker in another host's query", L"http://www.velgame.cn/go?to=pay.velgame.cn/?KVT=3", 2,
         Action::kWebTab, L"http://www.velgame.cn/go?to=pay.velgame.cn/?ml_pay=nuskbox&KVT=3"},
        {"other pay page", L"http://pay.velgame.cn/?g=5&s=1", 3, Action::kLoadInAsker, nullptr},
        {"pay host in another host's query", L"http://www.velgame.cn/?back=pay.velgame.cn", 3,
         Action::kLoadInAsker, nullptr},
        {"pay host in a name's case differs: not the pay host", L"http://PAY.velgame.cn/?g=5", 8,
         Action::kWebTab, nullptr},
        {"login", L"http://client.velgame.cn/client/login/?u=1", 4, Action::kLoginDialog, nullptr},
        {"login and register: login first", L"http://client.velgame.cn/client/login/?next=/client/register/",
         4, Action::kLoginDialog, nullptr},
        {"register", L"http://client.velgame.cn/client/register/", 5, Action::kRegisterDialog, nullptr},
        {"program", L"http://up.velgame.cn/games/setup.exe", 6, Action::kShellOpen, nullptr},
        {"program after the check-in address", L"http://client.velgame.cn/client/qiandao/tool.exe", 6,
         Action::kShellOpen, nullptr},
        {"check-in", L"http://client.velgame.cn/client/qiandao/", 7, Action::kCheckInDialog, nullptr},
        {"check-in with a query", L"http://client.velgame.cn/client/qiandao/?d=1", 8, Action::kWebTab,
         nullptr},
        {"check-in without its final /", L"http://client.velgame.cn/client/qiandao", 8, Action::kWebTab,
         nullptr},
        {"check-in in other case", L"http://client.velgame.cn/client/QianDao/", 8, Action::kWebTab, nullptr},
        {"anything else", L"http://bbs.velgame.cn/forum-287-1.html", 8, Action::kWebTab, nullptr},
        {"https", L"https://www.velgame.cn/news/1.html", 8, Action::kWebTab, nullptr},
    };
    ExpectRoutes(cases, std::size(cases), DefaultHosts());
}

TEST(NewWindowRoute, HostileAddressesReachNeitherShellNorTab) {
    // The .exe need not end the address: a.exe" --x still matches rule 6 and is dropped for its
    // quote. An empty address matches no rule and reports 0.
    const RouteCase cases[] = {
        {"file URL of a program", L"file:///x.exe", 6, Action::kDrop, nullptr},
        {"share", L"\\\\host\\share\\x.exe", 6, Action::kDrop, nullptr},
        {"drive path", L"C:\\x.exe", 6, Action::kDrop, nullptr},
        {"script with the game marker", L"javascript:open('http://a.cn/?KVT=1')", 1, Action::kDrop, nullptr},
        {"script with the pay marker", L"javascript:x='http://pay.velgame.cn/?KVT'", 2, Action::kDrop,
         nullptr},
        {"script naming the pay host", L"javascript:location='//pay.velgame.cn/'", 3, Action::kDrop, nullptr},
        {"file URL in the pay host's share", L"\\\\pay.velgame.cn\\share\\x.html", 3, Action::kDrop, nullptr},
        {"file URL of a login page", L"file:///C:/client/login/x.html", 4, Action::kDrop, nullptr},
        {"script register", L"javascript:'/client/register/'", 5, Action::kDrop, nullptr},
        {"program without a host", L"http:///x.exe", 6, Action::kDrop, nullptr},
        {"program as a script", L"vbscript:run(\"x.exe\")", 6, Action::kDrop, nullptr},
        {"file URL of a page", L"file:///C:/windows/win.ini", 8, Action::kDrop, nullptr},
        {"about page", L"about:blank", 8, Action::kDrop, nullptr},
        // A double quote would split the browser's command line; a tab takes none either.
        {"program with a quote", L"http://up.velgame.cn/setup.exe\"", 6, Action::kDrop, nullptr},
        {"program with a quote and more", L"http://up.velgame.cn/a.exe\" --x", 6, Action::kDrop, nullptr},
        {"page with a quote", L"http://www.velgame.cn/x\"", 8, Action::kDrop, nullptr},
        {"game with a quote", L"http://www.velgame.cn/?KVT=1\"", 1, Action::kDrop, nullptr},
        {"page with a no-break space", L"http://www.velgame.cn/a\u00a0b", 8, Action::kDrop, nullptr},
        {"port and no host", L"http://:80/x", 8, Action::kDrop, nullptr},
        {"empty", L"", 0, Action::kDrop, nullptr},
    };
    ExpectRoutes(cases, std::size(cases), DefaultHosts());
}

// The web-address rule's lists, as a page's new window: a real address opens
// a tab, or goes to the shell as a program link; a false host or port, a
// user part, an invisible character or half a pair does neither.
TEST(NewWindowRoute, OnlyRealHostsAndPortsOpenATabOrReachTheShell) {
    const PortalHosts hosts = DefaultHosts();
    // These addresses must hold none of the markers of rules 1 to 7. One added to the shared list
    // with, say, KVT=1 or .exe in it would fail here on the rule number, although the address
    // itself is good.
    for (const WebAddressCase& c : kGoodWebAddresses) {
        const NewWindowRoute tab = RouteNewWindow(c.url, hosts, NewWindowAsker::kWebTab);
        EXPECT_EQ(tab.rule, 8) << c.what;
        EXPECT_STREQ(Name(tab.action), Name(Action::kWebTab)) << c.what;
        EXPECT_EQ(tab.url, c.url) << c.what;
        // The fragment brings .exe into the address without touching its host or port, so the same
        // address now meets rule 6 instead of rule 8 and the shell's path is tested with the same
        // list.
        const CString program = CString(c.url) + L"#setup.exe";
        const NewWindowRoute shell = RouteNewWindow(program, hosts, NewWindowAsker::kGamesPanel);
        EXPECT_EQ(shell.rule, 6) << c.what;
        EXPECT_STREQ(Name(shell.action), Name(Action::kShellOpen)) << c.what;
    }
    for (const WebAddressCase& c : kRefusedWebAddresses) {
        // Tries each refused address as a page and as a program link, so both the tab and the
        // shell are covered. The rule number is not compared here, only that nothing is opened and
        // no URL is handed on.
        for (const CString& url : {CString(c.url), CString(c.url) + L"#setup.exe"}) {
            const NewWindowRoute route = RouteNewWindow(url, hosts, NewWindowAsker::kWebTab);
            EXPECT_STREQ(Name(route.action), Name(Action::kDrop)) << c.what;
            EXPECT_TRUE(route.url.IsEmpty()) << c.what;
        }
    }
}

// Login and check-in ask for a panel refresh whoever opened them, a registration only when a web
// tab did, and a plain page or a program link not at all.
TEST(NewWindowRoute, RegistrationRefreshesThePanelOnlyWhenAWebTabAsked) {
    const PortalHosts hosts = DefaultHosts();
    const CString reg = L"http://client.velgame.cn/client/register/";
    EXPECT_FALSE(RouteNewWindow(reg, hosts, NewWindowAsker::kGamesPanel).refreshPanelAfter);
    EXPECT_TRUE(RouteNewWindow(reg, hosts, NewWindowAsker::kWebTab).refreshPanelAfter);
    for (NewWindowAsker asker : {NewWindowAsker::kGamesPanel, NewWindowAsker::kWebTab}) {
        EXPECT_TRUE(
            RouteNewWindow(L"http://client.velgame.cn/client/login/", hosts, asker).refreshPanelAfter);
        // Uses the address built from the hosts, because rule 7 compares the whole text. A literal
        // would stop matching if the page's path changed.
        EXPECT_TRUE(RouteNewWindow(hosts.CheckInAddress(), hosts, asker).refreshPanelAfter);
        EXPECT_FALSE(RouteNewWindow(L"http://a.cn/", hosts, asker).refreshPanelAfter);
        EXPECT_FALSE(RouteNewWindow(L"http://a.cn/x.exe", hosts, asker).refreshPanelAfter);
    }
}

TEST(NewWindowRoute, PayHostWithAPortFromTheSettings) {
    TestFolder folder(L"route");
    // The path goes to the profile functions together with its folder, since they look for a bare
    // file name in the Windows directory.
    const CString ini = folder / L"Config.ini";
    ::WritePrivateProfileStringW(L"hosts", L"pay", L"http://127.0.0.1:8123/", ini);
    ::WritePrivateProfileStringW(L"hosts", L"client", L"https://127.0.0.1:8124", ini);
    const PortalHosts hosts = PortalHosts::FromIni(ini);
    EXPECT_EQ(hosts.payHostName, L"127.0.0.1:8123");
    EXPECT_EQ(hosts.CheckInAddress(), L"https://127.0.0.1:8124/client/qiandao/");
    // The portal host's key is missing: its default stands.
    EXPECT_EQ(hosts.ServiceChatAddress(), L"http://www.velgame.cn/kefu/onlinekf/");

    // The same rules with hosts from the file. Once the settings name a pay host, the built-in one
    // loses its role: pay.velgame.cn/?g=1 drops from rule 3 to rule 8.
    const RouteCase cases[] = {
        {"pay marker with the port", L"http://127.0.0.1:8123/?KVT=2", 2, Action::kWebTab,
         L"http://127.0.0.1:8123/?ml_pay=nuskbox&KVT=2"},
        {"the same host on another port is not the pay host", L"http://127.0.0.1:9000/?KVT=3", 8,
         Action::kWebTab, nullptr},
        {"pay page", L"http://127.0.0.1:8123/?g=1", 3, Action::kLoadInAsker, nullptr},
        {"check-in on its port", L"https://127.0.0.1:8124/client/qiandao/", 7, Action::kCheckInDialog,
         nullptr},
        {"the default pay host is no longer one", L"http://pay.velgame.cn/?g=1", 8, Action::kWebTab, nullptr},
    };
    ExpectRoutes(cases, std::size(cases), hosts);
}
