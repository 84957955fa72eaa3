#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "portal/session/PortalSession.h"
#include "portal/session/SessionStart.h"
#include "portal/session/UserBaseInfo.h"
#include "shell/common/Log.h"
#include "shell/common/Md5.h"
#include "tests/support/TestFolder.h"

namespace {

const wchar_t kMac[] = L"00-1A-2B-3C-4D-5E";
const wchar_t kReply[] =
    L"{\"userid\":\"7\",\"isBind\":0,\"isTgReg\":1,\"username\":\"\\u738b\",\"url\":\"http:\\/\\/g.example\\/"
    L"s\","
    L"\"is_qiandao\":\"0\"}";

// What the session asked of the client, one text per call.
class RecordingHost : public ISessionHost {
public:
    void OpenGamesPanel(const CString& url) override { calls.push_back(L"panel " + url); }
    void OpenTab(const CString& url, int kind, const CString& title, int select) override {
        calls.push_back(FormatString(L"tab %d %d %ls %ls", kind, select, title.GetString(), url.GetString()));
        if (kind == 3) PlayerStarting();
    }
    void LaunchPlayer(const CString& url, int firstStart) override {
        calls.push_back(FormatString(L"player %d %ls", firstStart, url.GetString()));
        PlayerStarting();
    }
    void OpenGameWindow(const CString& gameId, const CString& serverId, int noShow) override {
        calls.push_back(FormatString(L"game %ls %ls %d", gameId.GetString(), serverId.GetString(), noShow));
        // The game window page goes to a player tab.
        PlayerStarting();
    }
    void StartUpdateCheck() override {
        calls.push_back(L"update");
        countAtUpdateCheck = launchCount;
    }
    void ArmAdvertTimer() override { calls.push_back(L"ads"); }
    int LaunchCount() const override { return launchCount; }
    void SetLaunchCount(int count) override { launchCount = count; }
    void CountLaunch() override {
        calls.push_back(L"count stored");
        ++launchCount;
    }
    void ApiReplyRead(const ApiReplyOutcome& outcome) override { replies.push_back(outcome); }

    std::vector<CString> calls;
    int launchCount = 4;
    int countAtUpdateCheck = -1;  // the copy the update check takes
    std::vector<ApiReplyOutcome> replies;
    // What runs while a player starts: a missing player's box runs a message
    // loop, in which the client's timers tick.
    std::function<void()> whilePlayerStarts;

private:
    void PlayerStarting() {
        if (!whilePlayerStarts) return;
        auto run = std::move(whilePlayerStarts);
        run();
    }
};

// The query's values by key, in their order.
std::vector<std::pair<std::wstring, std::wstring>> QueryValues(const CString& url) {
    std::vector<std::pair<std::wstring, std::wstring>> values;
    std::wstring query = url.str().substr(url.str().find(L'?') + 1);
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find(L'&', start);
        if (end == std::wstring::npos) end = query.size();
        std::wstring part = query.substr(start, end - start);
        size_t equals = part.find(L'=');
        values.emplace_back(part.substr(0, equals),
                            equals == std::wstring::npos ? L"" : part.substr(equals + 1));
        start = end + 1;
    }
    return values;
}

class SessionStart : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = LogState();
        g_log.path = m_folder / L"Log.dat";
        g_log.enabled = 1;
        ::CreateDirectoryW(AppData(), nullptr);
        m_seams.identity.macAddress = [this] { return m_currentMac; };
        m_seams.identity.boardSerial = [](CString& out) {
            out = L"BOARD-1";
            return TRUE;
        };
        m_seams.identity.diskSerial = [](CString& out) {
            out = L"WINEHDISK";
            return TRUE;
        };
        m_seams.appDataFolder = [this] { return AppData(); };
        m_seams.fetch = [this](const CString& url) {
            m_requests.push_back(url);
            return m_reply;
        };
        m_seams.tickCount = [] { return DWORD(123456); };
        m_seams.unixTime = [] { return 1700000000; };
        m_settings.iniPath = m_folder / L"Config.ini";
        m_settings.portalHost = L"http://portal.test";
        m_settings.clientHost = L"http://client.test";
        m_settings.uid = L"10";
        m_settings.suid = L"20";
    }
    void TearDown() override { g_log = LogState(); }

    CString AppData() const { return m_folder / L"AppData"; }
    void WriteBaseInfo(const wchar_t* mac) {
        MachineIdentity identity = m_seams.identity;
        identity.macAddress = [mac] { return CString(mac); };
        ASSERT_TRUE(SetUserBaseInfo(AppData(), identity));
    }
    CPortalSession& Session() {
        m_session = std::make_unique<CPortalSession>(m_host, m_seams, m_settings);
        return *m_session;
    }
    CString IniValue(const wchar_t* section, const wchar_t* key) const {
        wchar_t value[256] = {};
        ::GetPrivateProfileStringW(section, key, L"<none>", value, 256, m_settings.iniPath);
        return value;
    }
    std::vector<CString> Calls(std::initializer_list<const wchar_t*> texts) const {
        return std::vector<CString>(texts.begin(), texts.end());
    }

    TestFolder m_folder{L"session"};
    CString m_currentMac = kMac;
    CString m_reply = kReply;
    std::vector<CString> m_requests;
    SessionSeams m_seams;
    SessionSettings m_settings;
    RecordingHost m_host;
    std::unique_ptr<CPortalSession> m_session;
};

const wchar_t kPanel[] = L"panel http://client.test/client/userbar/?uid=10&suid=20";

}  // namespace

TEST_F(SessionStart, FirstRunSendsTuiguangAndStartsThePlayerWithTheFirstStartFlag) {
    WriteBaseInfo(kMac);
    m_host.launchCount = 0;
    CPortalSession& session = Session();
    session.Start(L"", L"", 1, true);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_NE(m_requests[0].Find(L"&gameid=tuiguang&"), -1);
    EXPECT_EQ(m_host.calls,
              Calls({kPanel, L"tab 1 0 游戏中心 http://client.test/client/index/?uid=10&suid=20",
                     L"player 1 http://g.example/s", L"update", L"ads"}));
    EXPECT_EQ(m_host.launchCount, 1) << "the client's counter";
    EXPECT_EQ(m_host.countAtUpdateCheck, 1) << "the update check counts this start";
    EXPECT_FALSE(session.MacChanged());
    // The reply reaches the client once, as it is read.
    ASSERT_EQ(m_host.replies.size(), 1u);
    EXPECT_FALSE(m_host.replies[0].accountBound);
    EXPECT_TRUE(m_host.replies[0].signInDone);
    EXPECT_TRUE(m_host.replies[0].userNameAccepted);
    EXPECT_EQ(m_host.replies[0].userName, L"\u738b");
    EXPECT_EQ(IniValue(L"main", L"username"), L"\u738b");
}

// The user's name from the reply goes through the settings file's accessor
// like every other write: a file it leaves alone (a NUL byte in a line,
// which a profile write would cut) keeps every byte.
TEST_F(SessionStart, TheUserNameWriteLeavesAFileTheSettingsAccessorLeavesAlone) {
    WriteBaseInfo(kMac);
    const char text[] = "[main]\r\nupdatekey=1\r\nuid=a\0b\r\nnum=3\r\n[hosts]\r\nportal=http://127.0.0.1:1\r\n";
    const std::string bytes(text, sizeof text - 1);
    ASSERT_TRUE(WriteBytes(m_settings.iniPath, bytes));
    Session().Start(L"", L"", 1, true);
    ASSERT_EQ(m_requests.size(), 1u);
    ASSERT_EQ(m_host.replies.size(), 1u);
    EXPECT_TRUE(m_host.replies[0].userNameAccepted) << "the reply names the user";
    EXPECT_EQ(ReadBytes(m_settings.iniPath), bytes);
}

TEST_F(SessionStart, RequestCarriesTheFileValuesSignedWithTheKeySetting) {
    WriteBaseInfo(kMac);
    ::WritePrivateProfileStringW(L"keys", L"apikey", L"zzzz9999yyyy", m_settings.iniPath);
    Session().Start(L"ss.g", L"ss.s", 1, true);
    ASSERT_EQ(m_requests.size(), 1u);
    auto values = QueryValues(m_requests[0]);
    std::vector<std::wstring> keys;
    std::map<std::wstring, std::wstring> byKey;
    for (auto& [key, value] : values) {
        keys.push_back(key);
        byKey[key] = value;
    }
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"m", L"c", L"a", L"spid", L"username", L"time", L"gameid",
                                               L"serverid", L"sign", L"uid", L"suid", L"mac", L"access_token",
                                               L"is_update", L"1700000000"}));
    EXPECT_EQ(byKey[L"username"], L"001A2B3C4D5E");
    EXPECT_EQ(byKey[L"mac"], kMac);
    EXPECT_EQ(byKey[L"access_token"], CMd5A().GetMD5(L"BOARD-1WINEHDISK").str());
    EXPECT_EQ(byKey[L"sign"], CMd5A().GetMD5(L"boxnusk001A2B3C4D5Ezzzz9999yyyy123456").str());
    EXPECT_EQ(byKey[L"gameid"], L"ss.g");
    // The key as found before it is set to 1.
    EXPECT_EQ(byKey[L"is_update"], L"-1");
    EXPECT_EQ(IniValue(L"main", L"updatekey"), L"1");
    // Neither the request nor its secrets reach the log.
    std::string log = ReadBytes(g_log.path);
    EXPECT_EQ(log.find("001A2B3C4D5E"), std::string::npos);
    EXPECT_EQ(log.find("sign"), std::string::npos);
}

TEST_F(SessionStart, WhatOpensForGameIdsWithAndWithoutAStartPage) {
    WriteBaseInfo(kMac);
    Session().Start(L"ss.g", L"ss.s", 1, true);
    EXPECT_EQ(m_host.calls,
              Calls({kPanel, L"tab 1 1 游戏中心 http://client.test/client/index/?uid=10&suid=20",
                     L"tab 3 1 正在加载中 http://g.example/s", L"update", L"ads"}));
    m_host.calls.clear();
    m_reply =
        L"{\"userid\":\"7\",\"isBind\":1,\"isTgReg\":0,\"username\":\"p\",\"url\":\"\",\"is_qiandao\":\"1\"}";
    Session().Start(L"ss.g", L"ss.s", 1, true);
    EXPECT_EQ(m_host.calls,
              Calls({kPanel, L"tab 1 1 游戏中心 http://client.test/client/index/?uid=10&suid=20",
                     L"game ss.g ss.s 1", L"update", L"ads"}));
}

TEST_F(SessionStart, MacMismatchOrNoFileMakesNoRequest) {
    // No file yet.
    CPortalSession& first = Session();
    first.Start(L"ss.g", L"ss.s", 1, false);
    EXPECT_TRUE(m_requests.empty());
    EXPECT_TRUE(first.MacChanged());
    EXPECT_EQ(m_host.calls,
              Calls({kPanel, L"tab 1 1 游戏中心 http://client.test/client/index/?uid=10&suid=20",
                     L"game ss.g ss.s 1"}))
        << "offline: no deferred start";

    WriteBaseInfo(L"66-77-88-99-AA-BB");
    CPortalSession& second = Session();
    EXPECT_EQ(second.GetStartUrl(), L"");
    EXPECT_TRUE(m_requests.empty());
    EXPECT_TRUE(second.MacChanged());
    EXPECT_EQ(second.Mac(), kMac);
    EXPECT_EQ(second.HwToken(), CMd5A().GetMD5(L"BOARD-1WINEHDISK")) << "the hardware hash when there is one";
}

TEST_F(SessionStart, HwTokenFallsBackToTheFileToken) {
    m_seams.identity.boardSerial = [](CString& out) {
        out = L"0123456789ABCDEF0123456789ABCDEF";
        return FALSE;
    };
    WriteBaseInfo(kMac);
    CPortalSession& session = Session();
    session.GetStartUrl();
    EXPECT_EQ(session.HwToken(), CMd5A().GetMD5(L"0123456789ABCDEF0123456789ABCDEFWINEHDISK"));
}

TEST_F(SessionStart, AutoStartWaitsForTheFirstShowOnly) {
    WriteBaseInfo(kMac);
    CPortalSession& session = Session();
    session.Start(L"", L"", 0, true);
    EXPECT_TRUE(m_requests.empty());
    session.OnShowWindow(false);
    EXPECT_TRUE(m_requests.empty());
    session.OnShowWindow(true);
    EXPECT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_host.calls.back(), L"tab 3 1 正在加载中 http://g.example/s");
    session.OnShowWindow(false);
    session.OnShowWindow(true);
    EXPECT_EQ(m_requests.size(), 1u);
}

TEST_F(SessionStart, BadRepliesChangeNothingStoredAndStartNothing) {
    WriteBaseInfo(kMac);
    ::WritePrivateProfileStringW(L"main", L"username", L"before", m_settings.iniPath);
    const std::vector<CString> replies = {
        L"", L"<html>error</html>", L"{\"url\":\"http://a/\"",
        L"{\"username\":\"x\\r\\nUName=evil\",\"url\":\"file:///C:/x.exe\",\"isBind\":0,\"isTgReg\":1}"};
    for (const CString& reply : replies) {
        m_reply = reply;
        m_host.calls.clear();
        CPortalSession& session = Session();
        session.Start(L"", L"", 1, false);
        EXPECT_EQ(m_host.calls.size(), 2u) << "panel and game centre only";
        EXPECT_EQ(IniValue(L"main", L"username"), L"before");
        EXPECT_EQ(IniValue(L"main", L"UName"), L"<none>");
    }
}

TEST_F(SessionStart, IsUpdateIsOneOnceTheKeyWasSet) {
    WriteBaseInfo(kMac);
    CPortalSession& session = Session();
    session.GetStartUrl();
    session.GetStartUrl();
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_NE(m_requests[0].Find(L"&is_update=-1&"), -1);
    EXPECT_NE(m_requests[1].Find(L"&is_update=1&"), -1);
}

// The first run's start page ends the first run for good, as the guide's
// click would, only where the update check has already taken its copy of 0
// (which it never counts): after an "Auto" start's first show. Where the
// update check starts after it, the page counts in memory and the update
// check counts the run.
TEST_F(SessionStart, TheFirstRunsStartPageIsStoredOnlyAfterTheUpdateCheckTookItsCopy) {
    WriteBaseInfo(kMac);
    const wchar_t kPlayer[] = L"player 1 http://g.example/s";
    struct Case {
        const char* name;
        int autoLogin;
        bool online;
        bool startPageAtStart;  // the reply at start names the page; else it fails
        bool lateStart;         // the network poll finds the network up after the start
        int countAtUpdateCheck;
        std::vector<CString> lastCalls;
    };
    const Case cases[] = {
        {"auto start online, then the first show", 0, true, true, false, 0,
         Calls({L"update", L"ads", L"count stored", kPlayer})},
        {"auto start offline, the poll, then the first show", 0, false, true, true, 0,
         Calls({L"update", L"ads", L"count stored", kPlayer})},
        {"start offline, the page at the poll", 1, false, false, true, 1, Calls({kPlayer, L"update", L"ads"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host = RecordingHost();
        m_host.launchCount = 0;
        m_reply = c.startPageAtStart ? CString(kReply) : CString();
        CPortalSession& session = Session();
        session.Start(L"", L"", c.autoLogin, c.online);
        m_reply = kReply;
        if (c.lateStart) {
            EXPECT_TRUE(session.LateStart());
        }
        session.OnShowWindow(true);
        ASSERT_GE(m_host.calls.size(), c.lastCalls.size());
        EXPECT_EQ(std::vector<CString>(m_host.calls.end() - c.lastCalls.size(), m_host.calls.end()), c.lastCalls);
        EXPECT_EQ(m_host.countAtUpdateCheck, c.countAtUpdateCheck);
        EXPECT_EQ(m_host.launchCount, 1);
    }
}

// A player's start can open a box whose loop runs the network poll: while
// the start, or the poll's late start after an offline one, is under way,
// the poll does nothing.
TEST_F(SessionStart, ThePollDoesNothingWhileAStartIsUnderWay) {
    WriteBaseInfo(kMac);
    struct Case {
        const char* name;
        bool online;  // at the start; offline, the start's request fails and the poll's late start opens the page
    };
    for (const Case& c : {Case{"the start", true}, Case{"the poll's late start", false}}) {
        SCOPED_TRACE(c.name);
        m_host = RecordingHost();
        m_requests.clear();
        m_reply = c.online ? CString(kReply) : CString();
        CPortalSession& session = Session();
        bool ranInTheBox = true;
        m_host.whilePlayerStarts = [&] { ranInTheBox = session.LateStart(); };
        session.Start(L"", L"", 1, c.online);
        m_reply = kReply;
        // Offline, the deferred work is left to the poll.
        if (!c.online) {
            EXPECT_TRUE(session.LateStart());
        }
        EXPECT_FALSE(ranInTheBox) << "the poll started the session again from the box";
        EXPECT_EQ(m_requests.size(), c.online ? 1u : 2u) << "one API request that names the page";
        EXPECT_FALSE(session.LateStart());
        EXPECT_TRUE(session.DeferredStartDone());
        size_t updates = 0, tabs = 0;
        for (const CString& call : m_host.calls) {
            updates += call == L"update";
            tabs += call.Find(L"tab 3 ") == 0;
        }
        EXPECT_EQ(updates, 1u);
        EXPECT_EQ(tabs, 1u) << "one start page";
    }
}

// The first show of an "Auto" start is a start too: the poll's tick in the
// box of the player it opens starts nothing. Once the box has closed, the
// next tick's late start runs as after any offline start: it asks for the
// start page again and does the deferred work.
TEST_F(SessionStart, ThePollDoesNothingUnderTheFirstShowsBox) {
    WriteBaseInfo(kMac);
    CPortalSession& session = Session();
    session.Start(L"", L"", 0, false);
    EXPECT_TRUE(m_requests.empty());
    bool ranInTheBox = true;
    m_host.whilePlayerStarts = [&] { ranInTheBox = session.LateStart(); };
    session.OnShowWindow(true);
    EXPECT_FALSE(ranInTheBox) << "the poll started the session again from the first show's box";
    EXPECT_EQ(m_requests.size(), 1u);
    EXPECT_FALSE(session.DeferredStartDone()) << "the deferred work is the poll's";

    EXPECT_TRUE(session.LateStart());
    EXPECT_EQ(m_requests.size(), 2u) << "the late start asks for the start page";
    EXPECT_TRUE(session.DeferredStartDone());
    EXPECT_FALSE(session.LateStart());
    EXPECT_EQ(m_host.calls,
              Calls({kPanel, L"tab 1 1 游戏中心 http://client.test/client/index/?uid=10&suid=20",
                     L"tab 3 1 正在加载中 http://g.example/s", L"tab 3 1 正在加载中 http://g.example/s",
                     L"update", L"ads"}));
}

// A first show inside a start's box (an "Auto" start's named game, whose
// player is missing) runs under a guard of its own; when it ends, the
// start's guard is still set, so a tick of the poll in that box still starts
// nothing, and it falls once the start is over.
TEST_F(SessionStart, AFirstShowInsideAStartsBoxLeavesTheStartsGuardSet) {
    WriteBaseInfo(kMac);
    CPortalSession& session = Session();
    bool showRan = false;
    bool pollAfterTheShow = true;
    m_host.whilePlayerStarts = [&] {
        session.OnShowWindow(true);
        showRan = !m_requests.empty();
        pollAfterTheShow = session.LateStart();
    };
    session.Start(L"ss.g", L"ss.s", 0, false);
    EXPECT_TRUE(showRan) << "the first show asked for its start page in the start's box";
    EXPECT_FALSE(pollAfterTheShow) << "the first show cleared the start's guard";
    EXPECT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_host.calls,
              Calls({kPanel, L"tab 1 1 游戏中心 http://client.test/client/index/?uid=10&suid=20",
                     L"game ss.g ss.s 1", L"tab 3 1 正在加载中 http://g.example/s"}));

    EXPECT_TRUE(session.LateStart()) << "the guard outlived the start";
    EXPECT_TRUE(session.DeferredStartDone());
}
