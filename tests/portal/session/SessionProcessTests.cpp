// The client program's portal session against the loopback portal, with the
// stand-in playing Velstage.exe (it records its command line and ends): one
// signed API request at start, in the order the portal reads its keys, that
// carries what the per-user base-info file recorded; the reply's start page,
// or without one the game the command line names, reaches the player; the
// reply's user name is kept; a hostile start page starts nothing; an "Auto"
// start asks at the first show only; a portal that never answers does not
// keep the window away. The user's real base-info file is put aside for each
// test and put back afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

// After windows.h, which it needs.
#include <shlobj.h>

#include "portal/identity/MachineIdentity.h"
#include "portal/players/PlayerLaunch.h"
#include "portal/session/PortalSession.h"
#include "portal/session/SessionStart.h"
#include "portal/session/UserBaseInfo.h"
#include "shell/common/CopyData.h"
#include "shell/common/FileUtils.h"
#include "shell/common/Md5.h"
#include "shell/host/resource.h"
#include "shell/net/BoundedRequest.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/StandInControl.h"
#include "tests/support/Utf8.h"

using namespace harness;

namespace {

const wchar_t kTestApiKey[] = L"t3stk3y9q8w7";
const char kApiPath[] = "/?m=boxnusk&c=boxnuskapi&a=index*";

// The query text of a logged request.
std::string QueryOf(const std::string& logged) {
    std::smatch match;
    static const std::regex query("\"query\":\\s*\"([^\"]*)\"");
    return std::regex_search(logged, match, query) ? match[1].str() : std::string();
}

// A reply of a bound account, checked in, with the given user name and url
// (both already in JSON form, quotes included).
std::string Reply(const std::string& userName, const std::string& url) {
    return "{\"userid\":\"1\",\"isBind\":1,\"isTgReg\":0,\"username\":" + userName + ",\"url\":" + url +
           ",\"is_qiandao\":\"1\"}";
}

// A URL as a JSON string, its slashes escaped as the portal sends them.
std::string JsonUrl(const std::wstring& url) {
    std::string text = "\"";
    for (char c : Narrow(url)) {
        if (c == '/') {
            text += "\\/";
        } else if (c == '\\') {
            text += "\\\\";
        } else {
            text += c;
        }
    }
    return text + "\"";
}

CString HexHandle(HWND hwnd) {
    CString text;
    text.Format(L"0x%x", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(hwnd)));
    return text;
}

class SessionProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_portal.IsReady()) << m_portal.Problem();
        const CString ini = m_folder.ConfigIni();
        ::WritePrivateProfileStringW(L"keys", L"apikey", kTestApiKey, ini);
        // Past the first run: no guide, no desktop shortcut.
        ::WritePrivateProfileStringW(L"main", L"num", L"5", ini);
        // The player: the stand-in, which records how it was started and ends.
        ASSERT_TRUE(::CopyFileW(StandInExe(), m_folder / L"Velstage.exe", FALSE));
        ASSERT_TRUE(WriteBytes(m_folder / L"Velstage.exe.options", "--exit"));

        // The user's base-info file goes aside; each test starts without one.
        CString appData;
        ASSERT_TRUE(GetSpecialFolder(CSIDL_APPDATA, appData));
        m_baseInfo = GetUserBaseInfoPath(appData);
        ASSERT_FALSE(m_baseInfo.IsEmpty());
        m_aside = m_baseInfo + L".aside";
        if (::GetFileAttributesW(m_baseInfo) != INVALID_FILE_ATTRIBUTES) {
            ASSERT_TRUE(::MoveFileExW(m_baseInfo, m_aside, MOVEFILE_REPLACE_EXISTING));
            m_putAside = true;
        }
    }
    void TearDown() override {
        StopClient();
        ::DeleteFileW(m_baseInfo);
        if (m_putAside) {
            EXPECT_TRUE(::MoveFileExW(m_aside, m_baseInfo, MOVEFILE_REPLACE_EXISTING));
        }
    }

    // A portal host of its own for the next client, every API request on it
    // that client's, answering with body.
    // trickleHeadersSeconds > 0 sends the reply's header lines one at a
    // time, that long apart; trickleChunkSeconds > 0 its body chunked, the
    // first chunk line a byte at a time.
    void UseNewPortalHost(const std::string& body, double delaySeconds = 0, double trickleHeadersSeconds = 0,
                          double trickleChunkSeconds = 0) {
        m_api = m_portal.OpenPrivateHost(L"portal");
        ASSERT_NE(m_api.port, 0);
        ::WritePrivateProfileStringW(L"hosts", L"portal", m_api.base.c_str(), m_folder.ConfigIni());
        LoopbackRoute route;
        route.role = L"portal";
        route.path = kApiPath;
        route.port = m_api.port;
        route.body = body;
        route.delaySeconds = delaySeconds;
        route.trickleHeadersSeconds = trickleHeadersSeconds;
        route.trickleChunkSeconds = trickleChunkSeconds;
        m_portal.SetRoute(L"session-api-" + std::to_wstring(m_api.port), route);
    }

    // Starts the client and waits for its main window (shown or not).
    HWND StartClient(const CString& arguments = CString()) {
        m_client = Process::Start(m_folder / L"Velbox.exe", arguments);
        m_main = WaitForWindow(WithProperty(L"Plaxa", m_client.Id()));
        return m_main;
    }
    void StopClient() {
        if (!m_client.IsValid() || !m_client.IsRunning()) return;
        if (m_main) ::PostMessageW(m_main, WM_COMMAND, ID_TRAY_EXIT, 0);
        EXPECT_TRUE(m_client.WaitForExit());
    }
    bool MainVisible() const { return GetWindowState(m_main).visible; }
    // A second start of the program shows the running client, as the user's would.
    void ShowBySecondStart() {
        Process second = Process::Start(m_folder / L"Velbox.exe");
        EXPECT_TRUE(second.WaitForExit());
        EXPECT_TRUE(WaitUntil([&] { return MainVisible(); })) << "the second start did not show the client";
        EXPECT_TRUE(m_client.WaitForIdle());
    }

    std::vector<std::string> ApiRequests() const { return m_portal.RequestsFor("/", m_api.port); }
    // The command lines the player was started with, after its name.
    std::vector<std::string> PlayerStarts() const {
        std::vector<std::string> lines;
        for (const StandInStart& start : ReadStandInRecord(m_folder / L"Velstage.exe.starts").starts) {
            lines.push_back(start.commandLine);
        }
        return lines;
    }
    CString UserNameSetting() const {
        wchar_t buffer[260] = {};
        ::GetPrivateProfileStringW(L"main", L"username", L"<missing>", buffer, 260, m_folder.ConfigIni());
        return buffer;
    }
    // The line the client starts the player with for url, after the program name.
    std::string PlayerLine(const CString& url, bool firstStart = false) const {
        return Narrow(HexHandle(m_main) + L" " + url + (firstStart ? L",1" : L",0"));
    }
    // The client's one API request sent gameId, and the player was started
    // once, with url, as the first start or not.
    void ExpectOneStartPage(const CString& url, bool firstStart, const char* gameId) const {
        ASSERT_TRUE(WaitUntil([&] { return !PlayerStarts().empty(); })) << "no player started";
        EXPECT_EQ(PlayerStarts(), std::vector<std::string>{PlayerLine(url, firstStart)});
        const auto requests = ApiRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_NE(QueryOf(requests[0]).find(std::string("&gameid=") + gameId + "&serverid="),
                  std::string::npos)
            << QueryOf(requests[0]);
    }
    int NumSetting() const {
        return static_cast<int>(::GetPrivateProfileIntW(L"main", L"num", -1, m_folder.ConfigIni()));
    }

    LoopbackPortal m_portal;
    LoopbackHost m_api;
    ProgramFolder m_folder;
    Process m_client;
    HWND m_main = nullptr;
    CString m_baseInfo, m_aside;
    bool m_putAside = false;
};

}  // namespace

TEST_F(SessionProgramTest, StartSendsOneSignedApiRequestCarryingTheBaseInfoFile) {
    // A base-info file recorded for this machine's MAC, with an identity
    // line the client has no way to make up: a good file stays as it is.
    const CString mac = GetMacAddress();
    const CString identity = L"BOARD-4711 DISK-0815";
    const std::string fileBytes = BaseInfoFileBytes(mac, identity);
    ASSERT_TRUE(WriteBytes(m_baseInfo, fileBytes));
    UseNewPortalHost(Reply("\"tester\"", "\"\""));

    ASSERT_NE(StartClient(), nullptr);
    // The request is made before the window is first shown.
    ASSERT_TRUE(WaitUntil([&] { return MainVisible(); }));
    const auto requests = ApiRequests();
    ASSERT_EQ(requests.size(), 1u);

    const std::string query = QueryOf(requests[0]);
    std::smatch parts;
    const std::regex form(
        "m=boxnusk&c=boxnuskapi&a=index&spid=boxnusk&username=([0-9A-F]*)&time=(-?[0-9]+)&gameid="
        "&serverid=&sign=([0-9a-f]{32})&uid=[^&]*&suid=[^&]*&mac=([0-9A-F-]*)&access_token=([0-9a-f]{32})"
        "&is_update=-?[0-9]+&-?[0-9]+");
    ASSERT_TRUE(std::regex_match(query, parts, form)) << query;
    // What the file recorded: its MAC, without and with dashes, and the MD5 of its identity line.
    std::string macWithoutDashes = Narrow(mac.GetString());
    macWithoutDashes.erase(std::remove(macWithoutDashes.begin(), macWithoutDashes.end(), '-'),
                           macWithoutDashes.end());
    EXPECT_EQ(parts[1].str(), macWithoutDashes);
    EXPECT_EQ(parts[4].str(), Narrow(mac.GetString()));
    EXPECT_EQ(parts[5].str(), Narrow(CMd5A().GetMD5(identity).GetString()));
    const std::string user = parts[1].str(), time = parts[2].str();
    const CString sign = ApiSignature(Widen(user).c_str(), kTestApiKey, Widen(time).c_str());
    EXPECT_EQ(Narrow(sign.GetString()), parts[3].str()) << "signed with the settings' key";
    EXPECT_EQ(ReadBytes(m_baseInfo), fileBytes) << "a good file is left as it was";

    StopClient();
    EXPECT_EQ(ApiRequests().size(), 1u);
}

TEST_F(SessionProgramTest, TheStartPageOrElseTheNamedGameReachesThePlayer) {
    // The player is a stand-in: it never asks for the page.
    const CString startPage = L"http://127.0.0.1:9/start/?gid=5&sid=2";
    struct Case {
        const wchar_t* arguments;
        CString url;  // the reply's; empty: the game the arguments name
    };
    const Case cases[] = {
        {L"", startPage},
        {L"app ss.12.4", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.arguments));
        ::DeleteFileW(m_folder / L"Velstage.exe.starts");
        UseNewPortalHost(Reply("\"tester\"", JsonUrl(c.url.GetString())));
        const CString expected = c.url.IsEmpty() ? GameWindowUrl(m_api.base.c_str(), L"12", L"4") : c.url;
        ASSERT_NE(StartClient(c.arguments), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !PlayerStarts().empty(); })) << "no player started";
        EXPECT_EQ(PlayerStarts(), std::vector<std::string>{PlayerLine(expected)});
        EXPECT_EQ(ApiRequests().size(), 1u);
        ASSERT_TRUE(WaitUntil([&] { return MainVisible(); }));
        StopClient();
    }
}

TEST_F(SessionProgramTest, TheRepliedUserNameIsKeptInChinese) {
    const wchar_t kName[] = L"\u5f20\u4e09\u4e30";  // "张三丰"
    // As the portal may send it: UTF-8 as it is, or escaped.
    for (const std::string& jsonName :
         {"\"" + Narrow(kName) + "\"", std::string("\"\\u5f20\\u4e09\\u4e30\"")}) {
        SCOPED_TRACE(jsonName);
        ::WritePrivateProfileStringW(L"main", L"username", L"someone", m_folder.ConfigIni());
        UseNewPortalHost(Reply(jsonName, "\"\""));
        ASSERT_NE(StartClient(), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return MainVisible(); }));
        ASSERT_EQ(ApiRequests().size(), 1u);
        StopClient();
        EXPECT_EQ(UserNameSetting(), kName);
    }
}

// A start page that is no web address goes nowhere: not to the player, not
// to the shell. The program it names is a stand-in that would record its
// start. The command line's game still opens, after where the start page
// would have: its player's start is the sign that the start is over.
TEST_F(SessionProgramTest, AHostileStartPageStartsNothing) {
    const CString evil = m_folder / L"evil.exe";
    ASSERT_TRUE(::CopyFileW(StandInExe(), evil, FALSE));
    ASSERT_TRUE(WriteBytes(evil + L".options", "--exit"));
    CString fileUrl = L"file:///" + evil;
    fileUrl.Replace(L"\\", L"/");
    const CString hostile[] = {fileUrl, evil, L"javascript:alert(1)", L"http://a b/" + evil};
    for (const CString& url : hostile) {
        SCOPED_TRACE(Narrow(url.GetString()));
        ::DeleteFileW(m_folder / L"Velstage.exe.starts");
        UseNewPortalHost(Reply("\"tester\"", JsonUrl(url.GetString())));
        ASSERT_NE(StartClient(L"app ss.12.4"), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !PlayerStarts().empty(); })) << "the named game did not open";
        ASSERT_TRUE(WaitUntil([&] { return MainVisible(); }));
        ASSERT_TRUE(m_client.WaitForIdle());
        EXPECT_EQ(PlayerStarts(),
                  std::vector<std::string>{PlayerLine(GameWindowUrl(m_api.base.c_str(), L"12", L"4"))});
        EXPECT_EQ(ApiRequests().size(), 1u);
        StopClient();
        EXPECT_EQ(ReadStandInRecord(evil + L".starts").starts.size(), 0u) << "the start page's program ran";
    }
}

// The log-on start stays hidden and asks nothing; the first show (a second
// start, as the user's) asks once and opens the start page; a hide and
// another show ask nothing more.
TEST_F(SessionProgramTest, AnAutoStartAsksAtTheFirstShowOnly) {
    const CString startPage = L"http://127.0.0.1:9/auto/?gid=5&sid=2";
    UseNewPortalHost(Reply("\"tester\"", JsonUrl(startPage.GetString())));
    ASSERT_NE(StartClient(L"Auto"), nullptr);
    ASSERT_TRUE(m_client.WaitForIdle());
    EXPECT_FALSE(MainVisible());
    EXPECT_EQ(ApiRequests().size(), 0u) << "asked before the first show";
    EXPECT_TRUE(PlayerStarts().empty());

    ShowBySecondStart();
    EXPECT_EQ(ApiRequests().size(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return !PlayerStarts().empty(); }));
    EXPECT_EQ(PlayerStarts(), std::vector<std::string>{PlayerLine(startPage)});

    // The player's F10 hides it; a later show asks nothing more.
    ASSERT_TRUE(SendCopyData(m_main, CD_TOGGLE_MAIN, CString()));
    ASSERT_TRUE(WaitUntil([&] { return !MainVisible(); }));
    ShowBySecondStart();
    EXPECT_EQ(ApiRequests().size(), 1u);
    EXPECT_EQ(PlayerStarts().size(), 1u);
}

TEST_F(SessionProgramTest, APortalThatNeverAnswersStillLetsTheWindowAppear) {
    // Far longer than any test: the portal takes the request and keeps silent.
    UseNewPortalHost(Reply("\"tester\"", "\"\""), 600);
    ASSERT_NE(StartClient(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ApiRequests().size() == 1; })) << "the request never came";
    EXPECT_TRUE(WaitUntil([&] { return MainVisible(); }, 60000)) << "the window waits for the portal";
    EXPECT_TRUE(m_client.IsRunning());
    EXPECT_EQ(UserNameSetting(), L"<missing>") << "a reply that never came changed the settings";
}

// A portal that takes the request and then sends a byte a second, of its
// reply's headers (a line a second) or of the first chunk line of its body
// (either would take ten minutes, and no receive time-out trips): the
// request ends by its whole limit, the window shows and answers, and the
// client goes on as for a portal that never answers: by the request's own
// limits plus a loaded machine's slack, far below the trickle.
TEST_F(SessionProgramTest, APortalThatTricklesItsReplyStillLetsTheWindowAppearAndAnswer) {
    const struct {
        const char* what;
        double trickleHeaders, trickleChunk;
    } stalls[] = {{"headers", 1.0, 0}, {"chunk line", 0, 1.0}};
    for (const auto& stall : stalls) {
        SCOPED_TRACE(stall.what);
        UseNewPortalHost(Reply("\"tester\"", JsonUrl(L"http://127.0.0.1:9/slow/?gid=5&sid=2")), 0,
                         stall.trickleHeaders, stall.trickleChunk);
        ASSERT_NE(StartClient(), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return ApiRequests().size() == 1; })) << "the request never came";
        // Sent while the request runs: answered once it has given up.
        const DWORD boundMs = CallBoundMs(kApiReplyTotalMs, BodyLateMs(kApiReceiveTimeoutMs));
        DWORD_PTR result = 0;
        EXPECT_NE(::SendMessageTimeoutW(m_main, WM_NULL, 0, 0, SMTO_NORMAL, boundMs, &result), 0)
            << "the window does not answer within the request's limits";
        EXPECT_TRUE(WaitUntil([&] { return MainVisible(); }, 120000)) << "the window waits for the portal";
        EXPECT_TRUE(m_client.IsRunning());
        EXPECT_EQ(UserNameSetting(), L"<missing>") << "a half reply changed the settings";
        EXPECT_TRUE(PlayerStarts().empty()) << "a half reply started the player";
        StopClient();
    }
}

// A first run whose reply names a start page: the page goes to the player as
// the first start, and the update check counts the run, so that "num" reads
// 2 and the next start is a later one: no "tuiguang", no first start. The
// same whatever the stats host does with the start report that comes before
// the count: it answers, sends a body that never ends, or sends its first
// chunk line a byte a second (ten minutes, and no receive time-out trips).
TEST_F(SessionProgramTest, AFirstRunWithAStartPageIsTheOnlyFirstRun) {
    const CString startPage = L"http://127.0.0.1:9/first/?gid=5&sid=2";
    const std::string reply = Reply("\"tester\"", JsonUrl(startPage.GetString()));
    const struct {
        const char* what;
        double endless, chunkLine;
    } statsHosts[] = {
        {"stats host answers", 0, 0}, {"endless report", 60, 0}, {"report's chunk line", 0, 1.0}};
    for (const auto& stats : statsHosts) {
        SCOPED_TRACE(stats.what);
        ::WritePrivateProfileStringW(L"main", L"num", L"0", m_folder.ConfigIni());
        // The host lets go once this file is gone, at the end of the case.
        const std::wstring release = m_portal.Folder() + L"\\first-run-stats-release";
        ASSERT_TRUE(WriteBytes(release, "held"));
        const LoopbackHost statsHost = m_portal.OpenPrivateHost(L"stats");
        ASSERT_NE(statsHost.port, 0);
        ::WritePrivateProfileStringW(L"hosts", L"stats", statsHost.base.c_str(), m_folder.ConfigIni());
        LoopbackRoute route;
        route.role = L"stats";
        route.port = statsHost.port;
        route.path = "/do";
        route.body = "1";
        route.endlessSeconds = stats.endless;
        route.trickleChunkSeconds = stats.chunkLine;
        route.releaseFile = "first-run-stats-release";
        m_portal.AddRoute(route);
        struct Run {
            const char* name;
            bool firstStart;
            const char* gameId;  // as sent
        };
        for (const Run& run : {Run{"first run", true, "tuiguang"}, Run{"second start", false, ""}}) {
            SCOPED_TRACE(run.name);
            ::DeleteFileW(m_folder / L"Velstage.exe.starts");
            UseNewPortalHost(reply);
            ASSERT_NE(StartClient(), nullptr);
            ExpectOneStartPage(startPage, run.firstStart, run.gameId);
            if (run.firstStart) {
                // The update check waits a few seconds, reports the start, then counts it.
                EXPECT_TRUE(WaitUntil([&] { return NumSetting() == 2; }, 60000)) << NumSetting();
                EXPECT_EQ(m_portal.RequestsFor("/do", statsHost.port).size(), 1u);
            }
            ASSERT_TRUE(WaitUntil([&] { return MainVisible(); }));
            StopClient();
        }
        ::DeleteFileW(release.c_str());
    }
}

// Two log-ons on a first run, each the "Auto" start shown by the user: the
// update check starts with the session while the counter is 0 and counts
// nothing, so the first show's start page ends the first run itself. The
// second log-on is a later run: no "tuiguang", no first start, and the
// update check counts it.
TEST_F(SessionProgramTest, TheFirstLogOnIsTheOnlyFirstRun) {
    ::WritePrivateProfileStringW(L"main", L"num", L"0", m_folder.ConfigIni());
    const CString startPage = L"http://127.0.0.1:9/logon/?gid=5&sid=2";
    const std::string reply = Reply("\"tester\"", JsonUrl(startPage.GetString()));
    struct Run {
        const char* name;
        bool firstStart;
        const char* gameId;  // as sent
        int num;             // "num" once the run's update check is through
    };
    for (const Run& run : {Run{"first log-on", true, "tuiguang", 1}, Run{"second log-on", false, "", 2}}) {
        SCOPED_TRACE(run.name);
        ::DeleteFileW(m_folder / L"Velstage.exe.starts");
        UseNewPortalHost(reply);
        ASSERT_NE(StartClient(L"Auto"), nullptr);
        ASSERT_TRUE(m_client.WaitForIdle());
        ShowBySecondStart();
        ExpectOneStartPage(startPage, run.firstStart, run.gameId);
        // The update check waits a few seconds, then counts a counter that is not 0.
        EXPECT_TRUE(WaitUntil([&] { return NumSetting() == run.num; }, 60000)) << NumSetting();
        StopClient();
        EXPECT_EQ(NumSetting(), run.num);
    }
}
