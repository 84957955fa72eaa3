// The main window's timers on the real window, with ticks sent directly:
// the network poll's deferred start (against the loopback portal, stats and
// update hosts), the advertisement fetch (against the loopback ads host),
// the full-screen bar's slide and the sign-in blink; and the pending
// update's hand-over to the updater at creation. The advertising window and
// the full-screen bar are the real ones: the advertisement's page and close
// picture are addresses of the loopback ads host.

#include <string>
#include <vector>

#include "framework/WinApp.h"
#include "shell/ads/AdvWnd.h"
#include "shell/fullscreen/FullDlg.h"
#include "shell/common/PendingUpdate.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"
#include "tests/support/WindowTestEnvironment.h"

using namespace harness;

namespace {

const char kAdListPath[] = "/box/ads/boxAccess.aspx";

class MainWndTimersTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        ASSERT_TRUE(m_portal.IsReady()) << m_portal.Problem();
        for (const wchar_t* role : {L"portal", L"stats", L"update", L"ads"}) {
            LoopbackHost host = m_portal.OpenPrivateHost(role);
            ASSERT_NE(host.port, 0);
            m_hosts.push_back(host);
            ::WritePrivateProfileStringW(L"hosts", role, host.base.c_str(), ConfigIni());
        }
        // The manifest names no release, and a Run value name for the window.
        Route(Update(), "/brvqtd/start.ini", "[main]\r\nstart=nuskTimers\r\n");
    }
    void TearDown() override {
        DestroyMain();
        ::WritePrivateProfileStringW(L"hosts", nullptr, nullptr, ConfigIni());
        MainWndTest::TearDown();
    }

    const LoopbackHost& Portal() const { return m_hosts[0]; }
    const LoopbackHost& Stats() const { return m_hosts[1]; }
    const LoopbackHost& Update() const { return m_hosts[2]; }
    const LoopbackHost& Ads() const { return m_hosts[3]; }

    void Route(const LoopbackHost& host, const std::string& path, const std::string& body,
               const wchar_t* name = nullptr) {
        LoopbackRoute route;
        route.port = host.port;
        route.path = path;
        route.body = body;
        if (name)
            m_portal.SetRoute(name, route);
        else
            m_portal.AddRoute(route);
    }
    size_t Count(const LoopbackHost& host, const std::string& path) const {
        return m_portal.RequestsFor(path, host.port).size();
    }

    CMainWnd& CreateTimersMain() {
        MainWndSeams seams = RecordingSeams();
        seams.client.isNetworkAlive = seams.updateCheck.isNetworkAlive = [this] { return m_online; };
        m_windows.webTab = [](IClientHost& host, const WebTabRequest& request) -> HWND {
            return ::CreateWindowExW(0, L"STATIC", request.url, WS_CHILD, 0, 0, 10, 10, host.HostWindow(),
                                     nullptr, nullptr, nullptr);
        };
        seams.client.startPlayer = [](const CString&, const CString&) -> HANDLE { return nullptr; };
        return CreateMain(std::move(seams));
    }
    // An address of the ads host.
    std::string AdsUrl(const std::string& path) const { return Narrow(Ads().base) + path; }
    bool TimerArmed(UINT_PTR id) const {
        // Killing tells whether it was armed; it is armed again for the test's next step.
        return ::KillTimer(Main(), id) != FALSE;
    }
    void Tick(UINT_PTR id) { m_main->SendMessage(WM_TIMER, id, 0); }

    LoopbackPortal m_portal;
    std::vector<LoopbackHost> m_hosts;
    bool m_online = true;
};

}  // namespace

TEST_F(MainWndTimersTest, AnOfflineStartRunsItsDeferredStartAtTheFirstOnlinePollOnce) {
    struct Case {
        const char* name;
        BOOL autoLogin;
        bool refreshedElsewhere;  // the online flag was refreshed before the poll saw it
        size_t apiRequests;       // by the poll
    };
    const Case cases[] = {
        {"plain", TRUE, false, 1},
        {"flag refreshed first", TRUE, true, 1},
        {"Auto start", FALSE, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSetting(L"key", L"");
        m_online = false;
        CMainWnd& main = CreateTimersMain();
        main.StartSession(CString(), CString(), c.autoLogin);
        const size_t api = Count(Portal(), "/");
        const size_t stats = Count(Stats(), "/do");
        Tick(IDT_NETWORK_POLL);
        EXPECT_FALSE(TimerArmed(IDT_ADS));

        m_online = true;
        if (c.refreshedElsewhere) main.State().CheckNetwork();
        Tick(IDT_NETWORK_POLL);
        EXPECT_EQ(Count(Portal(), "/"), api + c.apiRequests);
        EXPECT_TRUE(TimerArmed(IDT_ADS)) << "the advertisement timer starts";
        // The update check waits its three seconds, then reports the start
        // and hands the manifest's Run value name to the window.
        ASSERT_TRUE(WaitUntil([&] { return Count(Stats(), "/do") == stats + 1; }));
        ASSERT_TRUE(WaitUntil([&] { return main.State().RunKeyName() == L"nuskTimers"; }));
        EXPECT_EQ(ReadSetting(L"key"), L"nuskTimers");

        // Later changes do nothing more.
        m_online = false;
        Tick(IDT_NETWORK_POLL);
        m_online = true;
        Tick(IDT_NETWORK_POLL);
        EXPECT_EQ(Count(Portal(), "/"), api + c.apiRequests);
        EXPECT_FALSE(TimerArmed(IDT_ADS));
        DestroyMain();
        EXPECT_EQ(Count(Stats(), "/do"), stats + 1) << "one update check per run";
    }
}

TEST_F(MainWndTimersTest, AdvertisementFetchShowsEachIdentityOnce) {
    WriteSetting(L"Number", L"");
    const std::string page = AdsUrl("/show?id=7&g=2");
    Route(Ads(), kAdListPath,
          "[url]\r\nurl=" + page + "\r\nimg=" + AdsUrl("/c.png") + "\r\npos=300,200\r\n", L"i14_adlist");
    m_online = false;
    CMainWnd& main = CreateTimersMain();
    main.State().CheckNetwork();

    // Offline: nothing asked, the timer stays.
    Tick(IDT_ADS);
    EXPECT_EQ(Count(Ads(), kAdListPath), 0u);
    EXPECT_TRUE(TimerArmed(IDT_ADS));

    // Online: the list is fetched, its identity remembered, the window asked for once.
    m_online = true;
    main.State().CheckNetwork();
    Tick(IDT_ADS);
    EXPECT_EQ(Count(Ads(), kAdListPath), 1u);
    CAdvWnd* advert = main.AdvertWindow();
    ASSERT_NE(advert, nullptr);
    EXPECT_EQ(advert->PageUrl(), CString(Widen(page)));
    EXPECT_EQ(advert->Size().cx, 300);
    EXPECT_EQ(advert->Size().cy, 200);
    EXPECT_EQ(Count(Ads(), "/c.png"), 1u) << "the list's close picture";
    EXPECT_EQ(ReadSetting(L"Number"), L"7&g=2");
    EXPECT_FALSE(TimerArmed(IDT_ADS)) << "no fetch while the window is open";

    // The window's close signal: closed, the long period again, nothing fetched.
    m_online = false;
    main.State().CheckNetwork();
    Tick(IDT_ADS);
    EXPECT_EQ(main.AdvertWindow(), nullptr) << "closed even offline";
    EXPECT_TRUE(TimerArmed(IDT_ADS));
    EXPECT_EQ(Count(Ads(), kAdListPath), 1u);

    // The same identity again: fetched, not shown; the cycle ends.
    m_online = true;
    main.State().CheckNetwork();
    Tick(IDT_ADS);
    EXPECT_EQ(Count(Ads(), kAdListPath), 2u);
    EXPECT_EQ(main.AdvertWindow(), nullptr);
    EXPECT_EQ(Count(Ads(), "/c.png"), 1u);
    EXPECT_FALSE(TimerArmed(IDT_ADS));

    // Not after a restart either.
    DestroyMain();
    CMainWnd& again = CreateTimersMain();
    again.State().CheckNetwork();
    Tick(IDT_ADS);
    EXPECT_EQ(Count(Ads(), kAdListPath), 3u);
    EXPECT_EQ(again.AdvertWindow(), nullptr);
}

TEST_F(MainWndTimersTest, AdvertisementIdentitiesAndEmptyLists) {
    struct Case {
        const char* url;
        bool onAdsHost;  // url is a path of the ads host
        bool shown;
        const wchar_t* number;  // "Number" afterwards; null: the whole address
        bool timerArmed;
    };
    const Case cases[] = {
        {"/a?id=7&g=2", true, true, L"7&g=2", false},
        {"/plain", true, true, nullptr, false},
        {"", false, false, L"earlier", true},
        {"javascript:alert(1)", false, false, L"earlier", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string url = c.onAdsHost ? AdsUrl(c.url) : std::string(c.url);
        WriteSetting(L"Number", L"earlier");
        Route(Ads(), kAdListPath, "[url]\r\nurl=" + url + "\r\n", L"i14_adlist");
        CMainWnd& main = CreateTimersMain();
        main.State().CheckNetwork();
        Tick(IDT_ADS);
        EXPECT_EQ(main.AdvertWindow() != nullptr, c.shown);
        EXPECT_EQ(ReadSetting(L"Number"), c.number ? CString(c.number) : CString(Widen(url)));
        EXPECT_EQ(TimerArmed(IDT_ADS), c.timerArmed);
        DestroyMain();
    }
}

TEST_F(MainWndTimersTest, FullScreenBarSlidesOutAndBackIn) {
    CMainWnd& main = CreateTimersMain();
    main.EnterFullScreen();
    ASSERT_NE(main.FullScreen().Bar(), nullptr);
    const HWND bar = main.FullScreen().Bar()->GetSafeHwnd();
    // The bar's top on screen after each of a number of ticks.
    auto topsAfterTicks = [&](UINT_PTR id, int ticks) {
        std::vector<int> tops;
        for (int i = 0; i < ticks; ++i) {
            Tick(id);
            RECT rect = {};
            ::GetWindowRect(bar, &rect);
            tops.push_back(rect.top);
        }
        return tops;
    };

    // Five seconds after full screen began, the bar slides out unless hovered.
    Tick(IDT_FULLBAR_HIDE);
    EXPECT_FALSE(TimerArmed(IDT_FULLBAR_HIDE));
    EXPECT_TRUE(TimerArmed(IDT_FULLBAR_SLIDE_OUT));
    EXPECT_EQ(topsAfterTicks(IDT_FULLBAR_SLIDE_OUT, 6), (std::vector<int>{-10, -20, -30, -40, -50, -50}))
        << "the window's top is the screen's";
    EXPECT_FALSE(::IsWindowVisible(bar)) << "hidden at the last tick";
    EXPECT_FALSE(TimerArmed(IDT_FULLBAR_SLIDE_OUT));

    // The mouse at the top edge brings it back in six steps, then the hide timer.
    EXPECT_EQ(topsAfterTicks(IDT_FULLBAR_SLIDE_IN, 7), (std::vector<int>{-50, -40, -30, -20, -10, 0, 0}));
    EXPECT_TRUE(::IsWindowVisible(bar));
    EXPECT_FALSE(TimerArmed(IDT_FULLBAR_SLIDE_IN));
    EXPECT_TRUE(TimerArmed(IDT_FULLBAR_HIDE));

    // Without a bar the slide timers do not keep ticking.
    main.LeaveFullScreen();
    ASSERT_EQ(main.FullScreen().Bar(), nullptr);
    main.SetTimer(IDT_FULLBAR_SLIDE_IN, 80);
    main.SetTimer(IDT_FULLBAR_SLIDE_OUT, 80);
    Tick(IDT_FULLBAR_SLIDE_IN);
    Tick(IDT_FULLBAR_SLIDE_OUT);
    EXPECT_FALSE(TimerArmed(IDT_FULLBAR_SLIDE_IN));
    EXPECT_FALSE(TimerArmed(IDT_FULLBAR_SLIDE_OUT));
}

TEST_F(MainWndTimersTest, SignInBlinkPausesAfterTenRepaintsAndStopsWithoutItsButton) {
    CMainWnd& main = CreateTimersMain();
    main.LayoutToolbar(0);
    const RECT signIn = main.Buttons().Rect(MainButton::kSignIn);
    ASSERT_FALSE(::IsRectEmpty(&signIn)) << "not checked in today: the button is shown";
    main.SetTimer(IDT_SIGNIN_BLINK, 100);
    std::vector<int> phases;
    for (int i = 0; i < 11; ++i) {
        Tick(IDT_SIGNIN_BLINK);
        phases.push_back(main.BlinkPhase());
    }
    EXPECT_EQ(phases, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(TimerArmed(IDT_SIGNIN_BLINK));

    // Checked in: the button is gone, and so is its timer.
    main.State().SetSignInDone(true);
    main.LayoutToolbar(0);
    main.SetTimer(IDT_SIGNIN_BLINK, 100);
    Tick(IDT_SIGNIN_BLINK);
    EXPECT_FALSE(TimerArmed(IDT_SIGNIN_BLINK));
}

TEST_F(MainWndTimersTest, PartnerDownloadsArmAndKillTheirProgressTimersByMessage) {
    CreateTimersMain();
    ::SendMessageW(Main(), WM_PROGRESS_TIMER, IDT_MARLO_PROGRESS, 1);
    EXPECT_TRUE(TimerArmed(IDT_MARLO_PROGRESS));
    ::SendMessageW(Main(), WM_PROGRESS_TIMER, IDT_KIMBO_PROGRESS, 1);
    ::SendMessageW(Main(), WM_PROGRESS_TIMER, IDT_KIMBO_PROGRESS, 0);
    EXPECT_FALSE(TimerArmed(IDT_KIMBO_PROGRESS));
    // Only those two: another id is not a timer to arm from outside.
    ::SendMessageW(Main(), WM_PROGRESS_TIMER, IDT_LEAVE_FULLSCREEN, 1);
    EXPECT_FALSE(TimerArmed(IDT_LEAVE_FULLSCREEN));
}

TEST_F(MainWndTimersTest, PendingUpdateStartsTheUpdaterOnlyForANewerRecordedArchive) {
    struct Case {
        const char* name;
        const wchar_t* uname;
        const wchar_t* ver;
        bool archive, updater;
        bool starts;
    };
    const Case cases[] = {
        {"nothing recorded", L"", L"1.0.1.0", true, true, false},
        {"not a plain name", L"..\\r.zip", L"1.0.1.0", true, true, false},
        {"the settings file", L"Config.ini", L"1.0.1.0", true, true, false},
        {"archive missing", L"r.zip", L"1.0.1.0", false, true, false},
        {"updater missing", L"r.zip", L"1.0.1.0", true, false, false},
        {"same version", L"r.zip", L"1.0.0.20", true, true, false},
        {"older version", L"r.zip", L"1.0.0.19", true, true, false},
        {"newer, part by part", L"r.zip", L"1.0.1.0", true, true, true},
    };
    const CString archive = ProgramDir() + L"bin\\r.zip";
    const CString updater = ProgramDir() + L"Velpatch.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.archive) WriteBytes(archive, "archive");
        if (c.updater) WriteBytes(updater, "updater");
        RecordPendingUpdate(ConfigIni(), c.uname, c.ver);
        CMainWnd& main = CreateTimersMain();
        main.State().SetFileVersion(L"1.0.0.20");
        g_shellOpens.clear();
        main.LaunchPendingUpdate();
        if (c.starts) {
            ASSERT_EQ(g_shellOpens.size(), 1u);
            EXPECT_EQ(g_shellOpens[0].file, updater);
            EXPECT_EQ(g_shellOpens[0].parameters, archive) << "exactly the path, not quoted";
            EXPECT_EQ(g_shellOpens[0].show, SW_SHOW);
        } else {
            EXPECT_TRUE(g_shellOpens.empty());
        }
        DestroyMain();
        ::DeleteFileW(archive);
        ::DeleteFileW(updater);
    }
    ClearPendingUpdate(ConfigIni());
}

TEST_F(MainWndTimersTest, ActivityWaitsAtItsLongPeriodWhileAWebPageOrFullScreenIsInFront) {
    CMainWnd& main = CreateTimersMain();
    main.OpenTab(L"http://127.0.0.1:1/centre", kTabWebPage, L"centre", 1);
    ASSERT_FALSE(main.TabStrip().Tabs().empty());
    // The pop-up's 100 ms signal while a web page is in front: it waits, not at 100 ms.
    main.SetTimer(IDT_ACTIVITY, 100);
    Tick(IDT_ACTIVITY);
    EXPECT_EQ(TicksDuring(Main(), IDT_ACTIVITY, 100, 5), 0) << "ticks while a 100 ms timer ticks five times";
    EXPECT_TRUE(TimerArmed(IDT_ACTIVITY));

    // No web page in front: the tick is the last.
    for (const stTabItem& tab : main.TabStrip().Tabs()) ::ShowWindow(tab.child, SW_HIDE);
    main.SetTimer(IDT_ACTIVITY, 100);
    Tick(IDT_ACTIVITY);
    EXPECT_FALSE(TimerArmed(IDT_ACTIVITY));

    main.EnterFullScreen();
    main.SetTimer(IDT_ACTIVITY, 100);
    Tick(IDT_ACTIVITY);
    EXPECT_EQ(TicksDuring(Main(), IDT_ACTIVITY, 100, 5), 0) << "not at 100 ms in full screen";
    EXPECT_TRUE(TimerArmed(IDT_ACTIVITY)) << "not in full screen";
    main.LeaveFullScreen();
}
