// The portal session on the real main window: the signed API request goes to
// the portal host (a private port of the loopback portal with a canned
// reply), the reply's start page reaches a player, its flags the toolbar; a
// MAC that changed sends nothing; an "Auto" start waits for the first show;
// an offline start does its deferred start at the first online poll, and a
// poll that ticks under a box the start or the first show opened starts
// nothing again.

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "portal/session/UserBaseInfo.h"
#include "portal/players/PlayerLaunch.h"
#include "shell/message/Message.h"
#include "tests/shell/mainwnd/BoxUser.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/ModalScript.h"

using namespace harness;

namespace {

const wchar_t kMachineMac[] = L"00-1A-2B-3C-4D-5E";
const wchar_t kStartPage[] = L"http://games.example.test/play/?gid=5&sid=2";
// What the portal answers: a bound account whose check-in is still open today.
const char kReply[] =
    "{\"userid\":\"77\",\"isBind\":1,\"isTgReg\":0,\"username\":\"tester\","
    "\"url\":\"http:\\/\\/games.example.test\\/play\\/?gid=5&sid=2\",\"is_qiandao\":\"0\"}";
const char kApiPath[] = "/?m=boxnusk&c=boxnuskapi&a=index*";

BOOL CALLBACK CloseOneBox(HWND window, LPARAM) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32770") == 0 && ::IsWindowVisible(window)) ::PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}
// The user's answer to every box of this thread that is up.
void CloseBoxes() {
    ::EnumThreadWindows(::GetCurrentThreadId(), &CloseOneBox, 0);
}

class MainWndSessionTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        ASSERT_TRUE(m_portal.IsReady()) << m_portal.Problem();
        // A portal host of this test's own: its requests are only ours.
        m_api = m_portal.OpenPrivateHost(L"portal");
        ASSERT_NE(m_api.port, 0);
        for (const auto& host : m_portal.Hosts()) {
            ::WritePrivateProfileStringW(L"hosts", host.first.c_str(), host.second.c_str(), ConfigIni());
        }
        ::WritePrivateProfileStringW(L"hosts", L"portal", m_api.base.c_str(), ConfigIni());
        AnswerApi(200, kReply);
        // The base-info file is written afresh with the machine's MAC when the window is made.
        ::DeleteFileW(GetUserBaseInfoPath(AppData()));
    }
    void TearDown() override {
        DestroyMain();
        ::WritePrivateProfileStringW(L"hosts", nullptr, nullptr, ConfigIni());
        if (m_fakePlayer) ::DeleteFileW(ProgramDir() + L"Velstage.exe");
        MainWndTest::TearDown();
    }

    static CString AppData() { return ProgramDir() + L"appdata"; }
    // The portal's answer to the API request from now on (the last route added wins).
    void AnswerApi(int status, const char* body) {
        LoopbackRoute route;
        route.role = L"portal";
        route.path = kApiPath;
        route.port = m_api.port;
        route.status = status;
        route.body = body;
        m_portal.AddRoute(route);
    }

    // adjust, when given, changes the seams last.
    CMainWnd& CreateSessionMain(const std::function<void(MainWndSeams&)>& adjust = nullptr) {
        MainWndSeams seams = RecordingSeams();
        seams.session.identity.macAddress = seams.updateCheck.macAddress = [this] { return m_mac; };
        seams.client.isNetworkAlive = seams.updateCheck.isNetworkAlive = [this] { return m_online; };
        m_windows.webTab = [](IClientHost& host, const WebTabRequest& request) -> HWND {
            return ::CreateWindowExW(0, L"STATIC", request.url, WS_CHILD, 0, 0, 10, 10, host.HostWindow(),
                                     nullptr, nullptr, nullptr);
        };
        seams.client.messageBox = [this](HWND, const CString& text, const CString&, UINT) {
            m_boxes.push_back(text);
            return IDCANCEL;
        };
        // No player process is started: the command line is what reaches it.
        seams.client.startPlayer = [this](const CString& commandLine, const CString&) -> HANDLE {
            m_commandLines.push_back(commandLine);
            return nullptr;
        };
        if (adjust) adjust(seams);
        return CreateMain(seams);
    }
    void PlacePlayerProgram() {
        m_fakePlayer = true;
        HANDLE file = ::CreateFileW(ProgramDir() + L"Velstage.exe", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ::CloseHandle(file);
    }
    std::vector<std::string> ApiRequests() const { return m_portal.RequestsFor("/", m_api.port); }

    LoopbackPortal m_portal;
    LoopbackHost m_api;
    CString m_mac = kMachineMac;
    bool m_online = true;
    bool m_fakePlayer = false;
    std::vector<CString> m_boxes, m_commandLines;
};

}  // namespace

TEST_F(MainWndSessionTest, SignedRequestToThePortalStartPageToAPlayerFlagsToTheToolbar) {
    struct Case {
        const wchar_t* num;
        const char* gameId;  // as sent
        bool firstStart;
        bool gameCentreSelected;
    };
    const Case cases[] = {
        {L"0", "tuiguang", true, false},
        {L"3", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        WriteSetting(L"num", c.num);
        WriteSetting(L"username", L"");
        const size_t before = ApiRequests().size();
        m_commandLines.clear();
        PlacePlayerProgram();
        CMainWnd& main = CreateSessionMain();
        main.StartSession(CString(), CString(), TRUE);

        const std::vector<std::string> requests = ApiRequests();
        ASSERT_EQ(requests.size(), before + 1) << "one API request";
        const std::string& request = requests.back();
        EXPECT_NE(request.find("m=boxnusk&c=boxnuskapi&a=index&spid=boxnusk&username=001A2B3C4D5E&time="),
                  std::string::npos)
            << request;
        EXPECT_NE(request.find(std::string("&gameid=") + c.gameId + "&serverid=&sign="), std::string::npos)
            << request;
        EXPECT_TRUE(std::regex_search(request, std::regex("&sign=[0-9a-f]{32}&uid=")));
        EXPECT_NE(request.find("&mac=00-1A-2B-3C-4D-5E&access_token="), std::string::npos) << request;

        // The start page reaches a player: on the first run as the first start.
        ASSERT_EQ(m_commandLines.size(), 1u) << "one player";
        EXPECT_EQ(m_commandLines[0],
                  ComposePlayerCommandLine(ProgramDir() + L"Velstage.exe", Main(), kStartPage, c.firstStart));
        EXPECT_GE(main.State().Num(), 1) << "the first start page counts as a launch";
        ASSERT_FALSE(main.TabStrip().Tabs().empty());
        EXPECT_EQ(main.TabStrip().Tabs()[0].selected != 0, c.gameCentreSelected);

        // The flags reach the state the toolbar lays itself out from.
        EXPECT_TRUE(main.State().AccountBound());
        EXPECT_TRUE(main.State().SignInDone());
        EXPECT_FALSE(main.State().MacChanged());
        EXPECT_EQ(main.State().Mac(), kMachineMac);
        EXPECT_EQ(main.State().UserName(), L"tester");
        EXPECT_EQ(ReadSetting(L"username"), L"tester");
        main.LayoutToolbar(0);
        const RECT signIn = main.Buttons().Rect(MainButton::kSignIn);
        EXPECT_TRUE(::IsRectEmpty(&signIn)) << "checked in today: no check-in button";
        const RECT expected = LayoutToolbarRects(main.Width(), false, true, true).activate;
        EXPECT_TRUE(::EqualRect(&main.Buttons().Rect(MainButton::kActivate), &expected));
        DestroyMain();
    }
}

TEST_F(MainWndSessionTest, MacChangedSendsNothingAndOpensTheNamedGame) {
    PlacePlayerProgram();
    CMainWnd& main = CreateSessionMain();
    // The file recorded the MAC at creation; the machine now has another.
    m_mac = L"00-1A-2B-3C-4D-5F";
    const size_t before = ApiRequests().size();
    main.StartSession(L"ss.12", L"ss.4", TRUE);
    EXPECT_EQ(ApiRequests().size(), before);
    EXPECT_TRUE(main.State().MacChanged());
    EXPECT_EQ(main.State().Mac(), L"00-1A-2B-3C-4D-5F");
    EXPECT_FALSE(main.State().SignInDone());
    // No start page: the named game's window page goes to a player instead.
    ASSERT_EQ(m_commandLines.size(), 1u);
    const std::wstring line = m_commandLines[0].GetString();
    EXPECT_NE(line.find(L"a=gamewin"), std::wstring::npos) << line;
    EXPECT_NE(line.find(L"gid=ss.12&sid=ss.4"), std::wstring::npos) << line;
    EXPECT_EQ(line.find(L"games.example.test"), std::wstring::npos);
}

TEST_F(MainWndSessionTest, AutoStartAsksAtTheFirstShowOnly) {
    PlacePlayerProgram();
    CMainWnd& main = CreateSessionMain();
    const size_t before = ApiRequests().size();
    main.StartSession(CString(), CString(), FALSE);
    EXPECT_EQ(ApiRequests().size(), before) << "nothing before the window is shown";
    EXPECT_FALSE(main.State().AutoLogin());

    main.ShowWindow(SW_SHOW);
    EXPECT_EQ(ApiRequests().size(), before + 1);
    EXPECT_TRUE(main.State().AutoLogin());
    EXPECT_EQ(m_commandLines.size(), 1u) << "the start page reached a player";
    main.ShowWindow(SW_HIDE);
    main.ShowWindow(SW_SHOW);
    EXPECT_EQ(ApiRequests().size(), before + 1) << "a later show asks nothing more";
}

TEST_F(MainWndSessionTest, OfflineStartDefersToTheFirstOnlinePoll) {
    PlacePlayerProgram();
    m_online = false;
    CMainWnd& main = CreateSessionMain();
    main.StartSession(CString(), CString(), TRUE);
    const size_t afterStart = ApiRequests().size();
    EXPECT_EQ(m_commandLines.size(), 1u);

    // Still offline: nothing.
    main.SendMessage(WM_TIMER, IDT_NETWORK_POLL, 0);
    EXPECT_EQ(ApiRequests().size(), afterStart);
    // Online: the start page is asked for and opened once.
    m_online = true;
    main.SendMessage(WM_TIMER, IDT_NETWORK_POLL, 0);
    EXPECT_EQ(ApiRequests().size(), afterStart + 1);
    EXPECT_EQ(m_commandLines.size(), 2u);
    // Later changes do nothing more.
    m_online = false;
    main.SendMessage(WM_TIMER, IDT_NETWORK_POLL, 0);
    m_online = true;
    main.SendMessage(WM_TIMER, IDT_NETWORK_POLL, 0);
    EXPECT_EQ(ApiRequests().size(), afterStart + 1);
}

// An offline first run: the start-up request gets no reply, so the guide
// stays up until its click ends the first run. When the network comes up the
// start page opens once, as in any later run: asked for without "tuiguang",
// in a player tab, not as a first start; the update check counts this start.
TEST_F(MainWndSessionTest, AnOfflineFirstRunEndedByTheGuideOpensOneStartPageOnceOnline) {
    WriteSetting(L"num", L"0");
    PlacePlayerProgram();
    AnswerApi(503, "");
    m_online = false;
    CMainWnd& main = CreateSessionMain();
    main.StartSession(CString(), CString(), TRUE);
    const auto tuiguangRequests = [&] {
        size_t count = 0;
        for (const std::string& request : ApiRequests())
            count += request.find("&gameid=tuiguang&") != std::string::npos;
        return count;
    };
    ASSERT_EQ(tuiguangRequests(), 1u);
    EXPECT_TRUE(m_commandLines.empty());
    ASSERT_EQ(main.State().Num(), 0) << "the guide shows";

    // A click on the guide, away from its check-in spot.
    main.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(600, 400));
    main.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(600, 400));
    EXPECT_EQ(main.State().Num(), 1);
    EXPECT_EQ(ReadSetting(L"num"), L"1");

    // The network comes up, and the portal answers.
    AnswerApi(200, kReply);
    const size_t before = ApiRequests().size();
    m_online = true;
    main.SendMessage(WM_TIMER, IDT_NETWORK_POLL, 0);
    EXPECT_EQ(ApiRequests().size(), before + 1);
    EXPECT_EQ(tuiguangRequests(), 1u) << "a second first-run request";
    ASSERT_EQ(m_commandLines.size(), 1u) << "one start page";
    EXPECT_EQ(m_commandLines[0],
              ComposePlayerCommandLine(ProgramDir() + L"Velstage.exe", Main(), kStartPage, false));
    // The update check, started after the click, counts this start.
    EXPECT_TRUE(WaitUntil([&] { return ReadSetting(L"num") == L"2"; }, 30000))
        << ReadSetting(L"num").GetString();
    EXPECT_TRUE(WaitUntil([&] { return main.State().Num() == 2; }));
}

// The log-on start on a first run: the update check starts with the session
// and takes the counter while it is 0, which it never counts; the first show
// opens the start page as the first start and so ends the first run for good,
// stored as the guide's click would.
TEST_F(MainWndSessionTest, AnAutoStartsFirstShowEndsTheFirstRunForGood) {
    WriteSetting(L"num", L"0");
    PlacePlayerProgram();
    CMainWnd& main = CreateSessionMain();
    main.StartSession(CString(), CString(), FALSE);
    ASSERT_EQ(main.State().Num(), 0);

    main.ShowWindow(SW_SHOW);
    ASSERT_EQ(m_commandLines.size(), 1u);
    EXPECT_EQ(m_commandLines[0],
              ComposePlayerCommandLine(ProgramDir() + L"Velstage.exe", Main(), kStartPage, true));
    EXPECT_EQ(main.State().Num(), 1);
    EXPECT_EQ(ReadSetting(L"num"), L"1");
}

// The missing player's box runs a message loop, in which the network-poll
// timer ticks: for the start, and for the poll's own late start after an
// offline one, the tick under the box asks nothing and opens nothing again.
TEST_F(MainWndSessionTest, ThePollTickingUnderTheMissingPlayersBoxStartsNothingAgain) {
    struct Case {
        const char* name;
        bool online;  // at the start; offline, the start gets no reply and the poll's late start opens the page
    };
    for (const Case& c : {Case{"the start", true}, Case{"the poll's late start", false}}) {
        SCOPED_TRACE(c.name);
        int boxes = 0;
        m_online = c.online;
        AnswerApi(c.online ? 200 : 503, c.online ? kReply : "");
        // No player program: the client's own box, its real loop.
        CMainWnd& main = CreateSessionMain([&](MainWndSeams& seams) {
            seams.client.clientMessage = [&](IClientHost& host, const CString& text, const CString& link) {
                ++boxes;
                return RunClientMessage(host, text, link);
            };
        });
        ShowMain();

        ModalScript user;
        user.Until([] { return FindBox() != nullptr; }, "the box")
            .Do([&] { main.SendMessage(WM_TIMER, IDT_NETWORK_POLL, 0); })
            .Do([] { CloseBoxes(); });
        user.Start();
        size_t before = ApiRequests().size();
        main.StartSession(CString(), CString(), TRUE);
        if (!c.online) {
            EXPECT_EQ(boxes, 0) << "the start opened the box already";
            AnswerApi(200, kReply);
            before = ApiRequests().size();
            m_online = true;
            main.SendMessage(WM_TIMER, IDT_NETWORK_POLL, 0);
        }
        EXPECT_TRUE(user.Finished()) << user.StoppedAt();
        EXPECT_FALSE(user.Forced()) << "a box was left up";
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(ApiRequests().size(), before + 1);
        EXPECT_TRUE(m_commandLines.empty());

        // The deferred start is done: later ticks ask nothing more.
        main.SendMessage(WM_TIMER, IDT_NETWORK_POLL, 0);
        EXPECT_EQ(ApiRequests().size(), before + 1);
        EXPECT_EQ(boxes, 1);
        DestroyMain();
    }
}

// The log-on start before the network is up: the first show asks for the
// start page, and the missing player's box runs its loop, in which the poll
// finds the network up. That tick asks nothing and opens nothing again. Once
// the box has closed, the next tick's late start runs as after any offline
// start: it asks for the start page again and opens it.
TEST_F(MainWndSessionTest, ThePollTickingUnderTheFirstShowsMissingPlayerBoxStartsNothingAgain) {
    int boxes = 0;
    m_online = false;
    // No player program: the client's own box, its real loop.
    CMainWnd& main = CreateSessionMain([&](MainWndSeams& seams) {
        seams.client.clientMessage = [&](IClientHost& host, const CString& text, const CString& link) {
            ++boxes;
            return RunClientMessage(host, text, link);
        };
    });
    const size_t before = ApiRequests().size();
    main.StartSession(CString(), CString(), FALSE);
    ASSERT_EQ(ApiRequests().size(), before) << "nothing before the first show";
    {
        ModalScript user;
        user.Until([] { return FindBox() != nullptr; }, "the box")
            .Do([&] {
                m_online = true;
                main.SendMessage(WM_TIMER, IDT_NETWORK_POLL, 0);
            })
            .Do([] { CloseBoxes(); });
        user.Start();
        ShowMain();
        EXPECT_TRUE(user.Finished()) << user.StoppedAt();
        EXPECT_FALSE(user.Forced()) << "a box was left up";
    }
    EXPECT_EQ(boxes, 1) << "a second box over the first show's";
    EXPECT_EQ(ApiRequests().size(), before + 1) << "a second API request from the box";
    EXPECT_TRUE(m_commandLines.empty());

    // The box has closed and the player is back: the next tick's late start
    // asks for the start page and opens it, once.
    PlacePlayerProgram();
    main.SendMessage(WM_TIMER, IDT_NETWORK_POLL, 0);
    EXPECT_EQ(ApiRequests().size(), before + 2);
    EXPECT_EQ(m_commandLines.size(), 1u);
    main.SendMessage(WM_TIMER, IDT_NETWORK_POLL, 0);
    EXPECT_EQ(ApiRequests().size(), before + 2);
    EXPECT_EQ(boxes, 1);
}
