// Tabs on the real main window: opening selects or adds, closing hands the
// selection left and ends the tab's window, full screen comes back to the
// exact rectangle, and the toolbar's commands reach a player window (a test
// window recording copy-data in the player's place). Web tabs are plain
// child windows made through the web-tab seam.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "framework/WinApp.h"
#include "shell/host/MainTimers.h"
#include "shell/common/CopyData.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/Harness.h"
#include "tests/support/WindowTestEnvironment.h"

using namespace harness;

namespace {

// One WM_COPYDATA as the player window got it. The text is a copy because the sender's lpData may
// only be read while the message is being handled, and the tests look at it later.
struct CopyDataRecord {
    ULONG_PTR command;
    DWORD bytes;
    std::wstring text;
    WPARAM wParam;
};
// Globals, because a window procedure is a plain function with no way to the fixture. SetUp
// empties both, or one test's records would show up in the next.
std::vector<CopyDataRecord> g_playerRecords;
int g_playerCloses = 0;

// Plays the player's part: copy-data is recorded and answered with TRUE, which tells the sender
// that the command was taken. WM_CLOSE is counted and still goes on to DefWindowProcW, which
// destroys the window.
LRESULT CALLBACK RecordingPlayerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto* text = static_cast<const wchar_t*>(data->lpData);
        const size_t chars = data->cbData / sizeof(wchar_t);
        // cbData counts bytes, so the 4 bytes of a "1" command make two characters, and dropping
        // the final null leaves L"1". Only one null is dropped, and the chars > 0 test keeps an
        // empty payload from reading text[-1].
        g_playerRecords.push_back({data->dwData, data->cbData,
                                   std::wstring(text, chars > 0 && text[chars - 1] == 0 ? chars - 1 : chars),
                                   wParam});
        return TRUE;
    }
    if (msg == WM_CLOSE) ++g_playerCloses;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

const wchar_t* PlayerClass() {
    // The static's initialiser runs once in the process, so the class is registered on the first
    // call and later calls just return the name.
    static const wchar_t* name = [] {
        WNDCLASSW cls = {};
        cls.lpfnWndProc = &RecordingPlayerProc;
        cls.hInstance = ::GetModuleHandleW(nullptr);
        cls.lpszClassName = L"VelTestPlayer";
        ::RegisterClassW(&cls);
        return L"VelTestPlayer";
    }();
    return name;
}

const wchar_t kGameUrl[] = L"http://www.velgame.cn/?m=game&gid=1&KVT=1";

class MainWndTabsTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        g_playerRecords.clear();
        g_playerCloses = 0;
    }

    // The main window whose web tabs are plain child windows, or no window
    // at all while m_failWebTabs is set.
    CMainWnd& CreateMainWithWebTabs() {
        MainWndSeams seams = RecordingSeams();
        // The lambda reads m_failWebTabs on each call, so a test can make web tabs fail after the
        // main window exists. It captures the fixture, which therefore has to outlive the main
        // window's use of it.
        m_windows.webTab = [this](IClientHost& host, const WebTabRequest& request) -> HWND {
            // Noted before the failure check, so an attempt that yields no window counts too.
            m_requests.push_back(request);
            if (m_failWebTabs) return nullptr;
            // Made without WS_VISIBLE and only 10 x 10, so a tab window that is shown or fills the
            // content area got that way through the main window, not from here.
            return ::CreateWindowExW(0, L"STATIC", request.url, WS_CHILD, request.rect.left, request.rect.top,
                                     10, 10, host.HostWindow(), nullptr, nullptr, nullptr);
        };
        m_main = std::make_unique<CMainWnd>(m_windows, seams);
        EXPECT_TRUE(m_main->Create());
        TestApp().m_pMainWnd = m_main.get();
        return *m_main;
    }

    // A player window in a tab of its own, selected: a child of the main
    // window as the player's is.
    HWND AddPlayerTab(const wchar_t* url = kGameUrl) {
        // Also starts hidden. Main() must already exist as the parent, so a test creates the main
        // window before it calls this.
        HWND player = ::CreateWindowExW(0, PlayerClass(), L"player", WS_CHILD, 1, 86, 100, 100, Main(),
                                        nullptr, nullptr, nullptr);
        m_main->AddTab(url, player, L"game", kTabPlayer, 1, 0);
        return player;
    }

    const std::vector<stTabItem>& Tabs() const { return m_main->TabStrip().Tabs(); }
    // Index of the first selected tab, or -1 when no tab is selected, as during the first run.
    int SelectedIndex() const {
        for (size_t i = 0; i < Tabs().size(); ++i) {
            if (Tabs()[i].selected) return static_cast<int>(i);
        }
        return -1;
    }
    // Reads the window's own style bit. IsWindowVisible would also ask whether the parent is
    // visible, and would say no for every tab in the tests that never show the main window.
    static bool Shown(HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }
    // Child rectangle in the main window's client coordinates. Passing 2 points maps both corners
    // of the rectangle in one call.
    RECT ChildRect(HWND child) const {
        RECT rect = {};
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, Main(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    std::vector<WebTabRequest> m_requests;
    bool m_failWebTabs = false;
};

}  // namespace

TEST_F(MainWndTabsTest, AnOpenUrlIsSelectedNotOpenedAgain) {
    CMainWnd& main = CreateMainWithWebTabs();
    const CString centre = L"http://client.velgame.cn/client/index/";
    const CString forum = L"http://bbs.velgame.cn/forum-287-1.html";
    main.OpenTab(centre, kTabWebPage, L"centre", 1);
    main.OpenTab(forum, kTabWebPage, L"forum", 1);
    ASSERT_EQ(Tabs().size(), 2u);
    EXPECT_EQ(SelectedIndex(), 1);
    HWND centreWindow = Tabs()[0].child, forumWindow = Tabs()[1].child;
    EXPECT_FALSE(Shown(centreWindow));
    EXPECT_TRUE(Shown(forumWindow));
    EXPECT_EQ(Tabs()[1].title, L"forum");
    EXPECT_EQ(Tabs()[1].kind, kTabWebPage);

    // The index page stands beside the games panel; others take the width.
    EXPECT_EQ(Tabs()[0].leftPanel, 1);
    EXPECT_EQ(Tabs()[1].leftPanel, 0);
    // Worked out for a 1030 x 720 window: the content runs from y = 86 to 720 - 27 = 693. The
    // forum page spans x = 1 to 1029; the centre page starts 230 pixels further right, at 231, and
    // ends at the same 1029.
    const RECT centreRect = ChildRect(centreWindow), forumRect = ChildRect(forumWindow);
    EXPECT_EQ(centreRect.left, 231);
    EXPECT_EQ(centreRect.right - centreRect.left, 1030 - 232);
    EXPECT_EQ(forumRect.left, 1);
    EXPECT_EQ(forumRect.right - forumRect.left, 1030 - 2);
    EXPECT_EQ(forumRect.top, 86);
    EXPECT_EQ(forumRect.bottom - forumRect.top, 720 - 27 - 86);
    EXPECT_EQ(main.ContentRect().bottom, 693);

    // The same URL again: its tab comes forward, nothing new is made.
    main.OpenTab(centre, kTabWebPage, L"again", 1);
    // The request count matters as much as the tab count: a second window made and thrown away
    // would leave two tabs but three requests. The title passed with the repeated call is dropped
    // as well.
    EXPECT_EQ(Tabs().size(), 2u);
    EXPECT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(SelectedIndex(), 0);
    EXPECT_TRUE(Shown(centreWindow));
    EXPECT_FALSE(Shown(forumWindow));
    EXPECT_EQ(Tabs()[0].title, L"centre");

    // The key is exact: another case or a final "/" is another tab.
    main.OpenTab(L"http://bbs.velgame.cn/Forum-287-1.html", kTabWebPage, L"other", 1);
    main.OpenTab(forum + L"/", kTabWebPage, L"other", 1);
    EXPECT_EQ(Tabs().size(), 4u);
    EXPECT_EQ(SelectedIndex(), 3);
    // Each new web tab asks for one repaint of its title; a web page stops the sign-in blink.
    EXPECT_TRUE(::KillTimer(Main(), IDT_TAB_REPAINT));
    // KillTimer serves as a probe: it succeeds only if the timer was set, so FALSE here means that
    // it is not running. A successful probe also stops the timer, so it can be asked only once.
    EXPECT_FALSE(::KillTimer(Main(), IDT_ACTIVITY));
    EXPECT_FALSE(::KillTimer(Main(), IDT_SIGNIN_BLINK));
}

TEST_F(MainWndTabsTest, OnlyWebUrlsOpenAndAWebTabThatFailsLeavesNoTab) {
    CMainWnd& main = CreateMainWithWebTabs();
    main.OpenTab(L"http://www.velgame.cn/", kTabWebPage, L"home", 1);
    ASSERT_EQ(Tabs().size(), 1u);
    // Each address is tried as both kinds, and none may reach the web-tab seam. The second
    // javascript one carries an http address and KVT=1 inside it, so looking for those anywhere in
    // the string would wrongly let it through.
    for (const wchar_t* url :
         {L"file:///C:/x.exe", L"\\\\host\\share\\x.html", L"C:\\x.html", L"javascript:alert(1)",
          L"javascript:'http://a.cn/?KVT=1'", L"about:blank", L""}) {
        main.OpenTab(url, kTabWebPage, L"page", 1);
        main.OpenTab(url, kTabPlayer, L"game", 1);
    }
    // Here the address is a good one and only the kind is wrong, so the kind is checked separately
    // from the URL.
    main.OpenTab(L"http://www.velgame.cn/other", 2, L"unknown kind", 1);
    EXPECT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(Tabs().size(), 1u);
    EXPECT_EQ(SelectedIndex(), 0) << "a refused URL takes the selection from nobody";

    // The web tab's window cannot be made: no tab, no pointer, the selection stays.
    m_failWebTabs = true;
    main.OpenTab(L"http://bbs.velgame.cn/forum-287-1.html", kTabWebPage, L"forum", 1);
    // The count rises from 1 to 2, which shows that the address was accepted and that it was
    // making the window that failed.
    EXPECT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(Tabs().size(), 1u);
    EXPECT_EQ(SelectedIndex(), 0);
    // IsWindow is false for a null handle, so this would catch a tab left behind without a window.
    for (const stTabItem& tab : Tabs()) EXPECT_TRUE(::IsWindow(tab.child));
}

TEST_F(MainWndTabsTest, ClosingSelectsTheLeftNeighbourAndEndsTheWindow) {
    CMainWnd& main = CreateMainWithWebTabs();
    for (int i = 0; i < 4; ++i) {
        main.OpenTab(L"http://www.velgame.cn/page" + CString(std::to_wstring(i)), kTabWebPage, L"p", 1);
    }
    ASSERT_EQ(Tabs().size(), 4u);
    EXPECT_EQ(SelectedIndex(), 3);
    const int rightBefore = main.TabStrip().StripRect().right;

    // The handle is taken before closing, since the tab's entry is gone from the strip afterwards.
    HWND last = Tabs()[3].child;
    main.CloseTab(3, Tabs()[3]);
    main.LayoutTabs();
    EXPECT_FALSE(::IsWindow(last)) << "a closed tab leaves no window";
    ASSERT_EQ(Tabs().size(), 3u);
    EXPECT_EQ(SelectedIndex(), 2);
    EXPECT_TRUE(Shown(Tabs()[2].child));
    EXPECT_LT(main.TabStrip().StripRect().right, rightBefore);

    // An unselected tab goes without moving the selection.
    HWND second = Tabs()[1].child;
    main.CloseTab(1, Tabs()[1]);
    main.LayoutTabs();
    EXPECT_FALSE(::IsWindow(second));
    ASSERT_EQ(Tabs().size(), 2u);
    // Tab 2 is still the selected one; it merely moved down to index 1 when the tab before it
    // went.
    EXPECT_EQ(SelectedIndex(), 1);

    // The game-centre tab is never closed.
    HWND centre = Tabs()[0].child;
    // This tab holds the ordinary address "page0", so it is its first place in the strip that
    // protects it, not its URL.
    main.CloseTab(0, Tabs()[0]);
    EXPECT_EQ(Tabs().size(), 2u);
    EXPECT_TRUE(::IsWindow(centre));

    // The last page closed: the game centre comes forward.
    main.CloseTab(1, Tabs()[1]);
    main.LayoutTabs();
    EXPECT_EQ(SelectedIndex(), 0);
    EXPECT_TRUE(Shown(centre));
}

TEST_F(MainWndTabsTest, DuringTheFirstRunNewTabsStayBehindTheGuide) {
    // Written before the main window is created, so that its state already holds 0 when the tabs
    // are added.
    WriteSetting(L"num", L"0");
    CMainWnd& main = CreateMainWithWebTabs();
    ASSERT_EQ(main.State().Num(), 0);
    main.OpenTab(L"http://client.velgame.cn/client/index/", kTabWebPage, L"centre", 1);
    HWND player = AddPlayerTab();
    ASSERT_EQ(Tabs().size(), 2u);
    // Both tabs were added with a request to be selected, yet neither is, and both windows stay
    // hidden.
    EXPECT_EQ(SelectedIndex(), -1);
    EXPECT_FALSE(Shown(Tabs()[0].child));
    EXPECT_FALSE(Shown(player));
}

TEST_F(MainWndTabsTest, APlayerTabArmsTheActivityPopupAndTheSignInBlink) {
    CreateMainWithWebTabs();
    // The blink is expected for an account that is not bound, so that condition is checked before
    // the tab is added.
    ASSERT_FALSE(m_main->State().AccountBound());
    HWND player = AddPlayerTab();
    EXPECT_TRUE(Shown(player));
    EXPECT_TRUE(::KillTimer(Main(), IDT_ACTIVITY));
    EXPECT_TRUE(::KillTimer(Main(), IDT_SIGNIN_BLINK));
    EXPECT_FALSE(::KillTimer(Main(), IDT_TAB_REPAINT));
}

TEST_F(MainWndTabsTest, FullScreenComesBackToTheExactRectangle) {
    CMainWnd& main = CreateMainWithWebTabs();
    main.ShowWindow(SW_SHOWNOACTIVATE);
    ::SetWindowPos(Main(), nullptr, 37, 23, 1061, 733, SWP_NOZORDER | SWP_NOACTIVATE);
    main.OpenTab(L"http://bbs.velgame.cn/forum-287-1.html", kTabWebPage, L"forum", 1);
    HWND page = Tabs()[0].child;
    // The odd position and size differ from the default 1030 x 720, so falling back to a default
    // rectangle could not pass for a restore.
    const RECT before = WindowRect();

    main.EnterFullScreen();
    EXPECT_TRUE(main.FullScreen().IsOn());
    RECT full = WindowRect();
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(full.bottom, ::GetSystemMetrics(SM_CYSCREEN));
    // Called before ContentRect is read, with its own result ignored. On a screen 800 pixels high
    // the content then runs from 2 to 798.
    main.GetTabContentRect();
    EXPECT_EQ(main.ContentRect().top, 2);
    EXPECT_EQ(main.ContentRect().bottom, ::GetSystemMetrics(SM_CYSCREEN) - 2);
    EXPECT_EQ(ChildRect(page).top, 2);

    // A second press keeps the rectangle to go back to.
    main.EnterFullScreen();
    // Had the second EnterFullScreen saved the current rectangle, the window would now stay at
    // screen size instead of returning to (37, 23).
    main.LeaveFullScreen();
    EXPECT_FALSE(main.FullScreen().IsOn());
    const RECT after = WindowRect();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(ChildRect(page).top, 86);
    main.GetTabContentRect();
    EXPECT_EQ(main.ContentRect().bottom, 733 - 27);

    // Leaving when not in full screen moves nothing.
    main.LeaveFullScreen();
    EXPECT_EQ(WindowRect().left, before.left);
}

TEST_F(MainWndTabsTest, DestroyedWithTabsOpen) {
    CMainWnd& main = CreateMainWithWebTabs();
    main.OpenTab(L"http://client.velgame.cn/client/index/", kTabWebPage, L"centre", 1);
    main.OpenTab(L"http://bbs.velgame.cn/forum-287-1.html", kTabWebPage, L"forum", 1);
    AddPlayerTab();
    // Handles are copied out first because Tabs() reads through the main window, which is about to
    // go.
    std::vector<HWND> children;
    for (const stTabItem& tab : Tabs()) children.push_back(tab.child);
    DestroyMain();
    // Child windows die with their parent anyway, so only this count shows that the player was
    // sent WM_CLOSE.
    EXPECT_EQ(g_playerCloses, 1) << "the player is asked to end";
    for (HWND child : children) EXPECT_FALSE(::IsWindow(child));
}

TEST_F(MainWndTabsTest, ToolbarCommandsReachTheVisiblePlayer) {
    CMainWnd& main = CreateMainWithWebTabs();
    ShowMain();
    main.OpenTab(L"http://client.velgame.cn/client/index/", kTabWebPage, L"centre", 1);
    HWND player = AddPlayerTab();
    // IsWindowVisible needs the parent shown too, hence ShowMain above; without it the commands
    // below would have no visible player to reach.
    ASSERT_TRUE(::IsWindowVisible(player));

    main.ToggleMute();
    ASSERT_EQ(g_playerRecords.size(), 1u);
    EXPECT_EQ(g_playerRecords[0].command, 1009u);
    EXPECT_EQ(g_playerRecords[0].bytes, 4u);
    EXPECT_EQ(g_playerRecords[0].text, L"1");
    EXPECT_EQ(g_playerRecords[0].wParam, 0u);
    EXPECT_EQ(Tabs()[1].soundOn, 0);
    main.ToggleMute();
    EXPECT_EQ(Tabs()[1].soundOn, 1);

    g_playerRecords.clear();
    main.RequestPlayerShortcut();
    main.RequestNewbieCard();
    main.RequestPayPage();
    main.RefreshCurrentTab();
    // Records come in call order: shortcut 1006, newbie card 1007, pay page 1008, refresh 1010.
    ASSERT_EQ(g_playerRecords.size(), 4u);
    EXPECT_EQ(g_playerRecords[0].command, 1006u);
    EXPECT_EQ(g_playerRecords[1].command, 1007u);
    EXPECT_EQ(g_playerRecords[2].command, 1008u);
    EXPECT_EQ(g_playerRecords[3].command, 1010u);
    for (const CopyDataRecord& record : g_playerRecords) EXPECT_EQ(record.text, L"1");

    // A hidden player gets nothing: the game centre in front hides it.
    g_playerRecords.clear();
    main.OpenTab(L"http://client.velgame.cn/client/index/", kTabWebPage, L"centre", 1);
    ASSERT_FALSE(::IsWindowVisible(player));
    main.RefreshCurrentTab();
    main.ToggleMute();
    main.RequestPayPage();
    EXPECT_TRUE(g_playerRecords.empty());
    EXPECT_EQ(Tabs()[1].soundOn, 1);

    // Selected but hidden (minimised game): refresh still sends nothing.
    main.OpenTab(kGameUrl, kTabPlayer, L"game", 1);
    ASSERT_EQ(SelectedIndex(), 1);
    ::ShowWindow(player, SW_HIDE);
    main.RefreshCurrentTab();
    EXPECT_TRUE(g_playerRecords.empty());
}

TEST_F(MainWndTabsTest, AHungPlayerDoesNotHangTheClient) {
    CMainWnd& main = CreateMainWithWebTabs();
    // Manual-reset, so one SetEvent ends every nested wait in the window procedure as well as the
    // thread's own loop.
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE created = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hung = nullptr;
    // A window whose thread stops answering, as a hung player's does: it
    // takes the first command and answers nothing until released, while
    // still counting what else is sent to it (a send tried again shows).
    static std::atomic<int> s_copyData, s_closes;
    // Static because the window procedure below is a lambda turned into a plain function pointer,
    // which cannot capture locals.
    static HANDLE s_release;
    s_copyData = 0;
    s_closes = 0;
    s_release = release;
    // The window is created on this thread because messages sent to it are handled by the thread
    // that made it. It is visible since a hidden player is sent no commands.
    std::thread player([&] {
        hung = ::CreateWindowExW(0, L"STATIC", L"hung", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr,
                                 nullptr, nullptr);
        static WNDPROC s_static = nullptr;
        s_static = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
            hung, GWLP_WNDPROC,
            reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
                if (msg != WM_COPYDATA && msg != WM_CLOSE)
                    return ::CallWindowProcW(s_static, hwnd, msg, wParam, lParam);
                ++(msg == WM_COPYDATA ? s_copyData : s_closes);
                // WAIT_OBJECT_0 + 1 means that another sent message is waiting, WAIT_OBJECT_0 that
                // the release came. The peek removes nothing from the queue but does deliver sent
                // messages, so a repeated command enters this procedure again and is counted while
                // the first is still unanswered.
                while (::MsgWaitForMultipleObjects(1, &s_release, FALSE, INFINITE, QS_SENDMESSAGE) ==
                       WAIT_OBJECT_0 + 1) {
                    MSG sent;
                    ::PeekMessageW(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
                }
                return 0;
            })));
        ::SetEvent(created);
        while (::MsgWaitForMultipleObjects(1, &release, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        }
        ::DestroyWindow(hung);
    });
    ::WaitForSingleObject(created, 10000);
    ASSERT_TRUE(::IsWindow(hung));
    // Opened first so that the hung player sits at index 1; the tab at index 0 cannot be closed.
    main.OpenTab(L"http://client.velgame.cn/client/index/", kTabWebPage, L"centre", 1);
    main.AddTab(kGameUrl, hung, L"game", kTabPlayer, 1, 0);

    // Runs on the test's thread while the player is stuck, so a send without a time limit would
    // never get as far as the release below.
    main.ToggleMute();
    EXPECT_EQ(Tabs()[1].soundOn, 1) << "a command the player never took changes no face";

    main.CloseTab(1, Tabs()[1]);
    // The tab goes at once, whether or not its window has answered the close.
    EXPECT_EQ(Tabs().size(), 1u);

    ::SetEvent(release);
    // The counters are read only after the thread has ended, when no late message can change them.
    player.join();
    EXPECT_EQ(s_copyData.load(), 1) << "the mute command, sent once";
    // Wine may give up on a window it finds hung without delivering at all.
    EXPECT_LE(s_closes.load(), 1) << "the close, sent once at most";
    ::CloseHandle(release);
    ::CloseHandle(created);
}

TEST_F(MainWndTabsTest, CustomerServiceShowsTheWindowAndOpensItsTab) {
    CMainWnd& main = CreateMainWithWebTabs();
    ASSERT_FALSE(main.IsWindowVisible());
    main.OnMenuCustomerService();
    EXPECT_TRUE(main.IsWindowVisible());
    ASSERT_EQ(Tabs().size(), 1u);
    EXPECT_EQ(Tabs()[0].url, L"http://www.velgame.cn/kefu.html");
    EXPECT_EQ(Tabs()[0].title, L"\u5728\u7ebf\u5ba2\u670d");
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_FALSE(m_requests[0].silent);

    // Minimised: restored, and the open tab comes forward again.
    main.OpenTab(L"http://www.velgame.cn/kefu/onlinekf/", kTabWebPage, L"chat", 1);
    ASSERT_EQ(m_requests.size(), 2u);
    // Both addresses begin with "/kefu", but only the chat page's request is silent, so the rule
    // must tell the two apart.
    EXPECT_TRUE(m_requests[1].silent) << "the chat page's script errors stay silent";
    main.ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return main.IsIconic() != FALSE; }));
    main.OnMenuCustomerService();
    EXPECT_TRUE(WaitUntil([&] { return main.IsIconic() == FALSE; }));
    // Still two requests: the customer service tab was found by its URL, and the selection moved
    // from the chat at 1 back to 0.
    EXPECT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(SelectedIndex(), 0);
}
