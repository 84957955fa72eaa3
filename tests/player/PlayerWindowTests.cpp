// The player's window in this process, under a stand-in client window that
// records the copy-data it gets. Wine completes no page, so the page's
// events are called directly and the document comes from a fake seam.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ComPtr.h"
#include "player/MainWnd.h"
#include "shell/common/CopyData.h"
#include "shell/common/Settings.h"
#include "tests/player/RecordingClient.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/WindowTestEnvironment.h"

namespace {

std::vector<ReceivedCommand>& g_received = ReceivedCommands();

const wchar_t kGameUrl[] = L"http://127.0.0.1:9/?m=game&gid=7&sid=3";

// Holds at most one player in m_player, hosted by m_client. A test sets m_spans and m_hasDocument,
// then calls the player's browser events itself; the seam given in MakePlayer hands those values
// over as the page's content.
class PlayerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is static and outlives each test, so entries of an earlier test would spoil the
        // exact counts checked below.
        g_received.clear();
        m_client = MakeRecordingClientWindow();
        ASSERT_TRUE(m_client);
    }
    void TearDown() override {
        // The player goes first: its window is a child of m_client, and destroying the parent
        // would take the child window away under a live CMainWnd. Left-over quit messages are
        // drained last so that they cannot end a message loop of a later test.
        m_player.reset();
        ::DestroyWindow(m_client);
        harness::DrainQuitMessages();
    }

    // The returned reference holds until m_player is reset or MakePlayer is called again. The
    // creation message is already in g_received on return, so tests that count later commands
    // clear the list first.
    CMainWnd& MakePlayer(const wchar_t* flag = L"0") {
        PlayerSeams seams;
        // The lambda reads the fixture's members when it is called, not when the player is made,
        // so a test may change m_spans or m_hasDocument at any point before the document event.
        // Returning false stands for a page without a document.
        seams.readSpans = [this](IWebBrowser2*, std::vector<PageSpan>& spans) {
            ++m_reads;
            if (!m_hasDocument) return false;
            spans = m_spans;
            return true;
        };
        m_player = std::make_unique<CMainWnd>(m_client, kGameUrl, flag, seams);
        EXPECT_TRUE(m_player->Create());
        // As the player program shows it.
        m_player->ShowWindow(SW_SHOW);
        return *m_player;
    }
    // The dispatch object of the game browser itself: passing it to OnDocumentComplete marks the
    // event as the top-level document's, while another browser's object counts as an inner frame.
    ComPtr<IDispatch> TopFrame() { return ComPtr<IDispatch>(m_player->GameBrowser().GetWebBrowser2()); }

    HWND m_client = nullptr;
    std::unique_ptr<CMainWnd> m_player;
    std::vector<PageSpan> m_spans;
    bool m_hasDocument = true;
    // Counts every call of the seam, also those that find no document, so zero proves the page was
    // not even looked at.
    int m_reads = 0;
};

}  // namespace

TEST_F(PlayerWindowTest, StandsOverTheTabAreaAndReportsItself) {
    CMainWnd& player = MakePlayer();
    HWND hwnd = player.GetSafeHwnd();
    wchar_t name[32] = {};
    ::GetWindowTextW(hwnd, name, 32);
    EXPECT_STREQ(name, L"Child");
    EXPECT_EQ(::GetAncestor(hwnd, GA_PARENT), m_client);
    EXPECT_TRUE(::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD);
    // GetWindowRect gives screen coordinates. Mapping both corners into the client window makes
    // the numbers below independent of where the client stands on the screen.
    RECT rect = {};
    ::GetWindowRect(hwnd, &rect);
    ::MapWindowPoints(nullptr, m_client, reinterpret_cast<POINT*>(&rect), 2);
    // In the 1030 x 720 client this leaves one pixel on either side (1 + 1028 = 1029) and 27 at
    // the bottom (86 + 607 = 693).
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 86);
    EXPECT_EQ(rect.right - rect.left, 1030 - 2);
    EXPECT_EQ(rect.bottom - rect.top, 720 - 113);

    // Nothing has cleared the list since SetUp, so one entry means that creating and showing the
    // player sends this command and no other.
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].command, CD_PLAYER_CREATED);
    // The text is the player's window handle, a comma and the game address as it was passed in.
    EXPECT_EQ(g_received[0].text, (FormatHandleText(hwnd) + L"," + kGameUrl).str());
    EXPECT_EQ(player.OwnHwndText(), FormatHandleText(hwnd));

    // Loading: the loading page in front, the game page hidden.
    ASSERT_TRUE(player.LoadingBrowser().IsWindow());
    EXPECT_TRUE(::IsWindowVisible(player.LoadingBrowser().GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(player.GameBrowser().GetSafeHwnd()));
    EXPECT_EQ(::GetDlgCtrlID(player.LoadingBrowser().GetSafeHwnd()), static_cast<int>(IDC_LOADING_BROWSER));
    EXPECT_EQ(::GetDlgCtrlID(player.GameBrowser().GetSafeHwnd()), static_cast<int>(IDC_GAME_BROWSER));
    EXPECT_FALSE(player.GameBrowser().HostSite()->External()) << "a game page has no window.external";
}

TEST_F(PlayerWindowTest, TopLevelDocumentShowsTheGameAndSendsTheTitle) {
    CMainWnd& player = MakePlayer();
    // The first span must be passed over by name. Of the second, the checks below use field 2
    // (Dragon) and field 3 (3) for the title, and field 7 (77) as the pay game id.
    m_spans = {{L"other", L"x"}, {L"apinuskbox", L"7,Dragon,3,S3,icon,f,77,card"}};
    g_received.clear();

    // An inner frame's document changes nothing.
    ComPtr<IDispatch> inner(player.LoadingBrowser().GetWebBrowser2());
    // The loading browser's object differs from the game browser's, which is all it takes to stand
    // for an inner frame here.
    player.OnDocumentComplete(inner.Get(), L"http://127.0.0.1:9/frame");
    EXPECT_TRUE(player.LoadingBrowser().IsWindow());
    EXPECT_EQ(m_reads, 0);
    EXPECT_TRUE(g_received.empty());

    player.OnDocumentComplete(TopFrame().Get(), kGameUrl);
    EXPECT_FALSE(player.LoadingBrowser().IsWindow()) << "the loading browser is dropped";
    EXPECT_TRUE(::IsWindowVisible(player.GameBrowser().GetSafeHwnd()));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].command, CD_PLAYER_TITLE);
    // The title joins the game's name and the server id: Dragon, a dash, 3 and one closing
    // character. The server's name S3 is not used.
    EXPECT_EQ(g_received[0].text, (player.OwnHwndText() + L",Dragon-3\u670d").str());
    EXPECT_EQ(player.PageInfo().payGameId, L"77");

    // 1008 now carries the page's ids.
    g_received.clear();
    // The pay address takes g from the page's seventh field, 77, and not from the first field or
    // from gid=7 in the game address.
    EXPECT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_PAY, L"1"));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].command, CD_OPEN_WEB_TAB);
    EXPECT_EQ(g_received[0].text, (GetHostBase(HostRole::kPay) + L"/?ml_pay=nuskbox&g=77&s=3").str());
}

TEST_F(PlayerWindowTest, WithoutTheSpanNoTitleIsSent) {
    CMainWnd& player = MakePlayer();
    struct Case {
        const char* name;
        bool hasDocument;
        std::vector<PageSpan> spans;
    } cases[] = {
        {"no document", false, {}},
        {"no span named so", true, {{L"ApiNuskBox", L"7,Dragon,3"}, {L"", L"7,Dragon,3"}}},
        {"no spans", true, {}},
    };
    // One player takes all three documents in turn, so anything kept from one case would show in
    // the next. The span's name is compared with its case: ApiNuskBox is not apinuskbox.
    for (const Case& c : cases) {
        g_received.clear();
        m_hasDocument = c.hasDocument;
        m_spans = c.spans;
        player.OnDocumentComplete(TopFrame().Get(), kGameUrl);
        EXPECT_TRUE(g_received.empty()) << c.name;
        EXPECT_TRUE(player.PageInfo().gameName.IsEmpty()) << c.name;
    }
    // 1008 before the page was read: empty ids.
    EXPECT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_PAY, L"1"));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].text, (GetHostBase(HostRole::kPay) + L"/?ml_pay=nuskbox&g=&s=").str());
}

TEST_F(PlayerWindowTest, NewWindowsGoToTheClientPayHostTagged) {
    CMainWnd& player = MakePlayer();
    const CString payHost = GetHostName(HostRole::kPay);
    struct Case {
        CString url;
        CString sent;
    } cases[] = {
        {L"http://" + payHost + L"/?g=7&s=3", L"http://" + payHost + L"/?ml_pay=nuskbox&g=7&s=3"},
        {payHost + L"/?g=7", payHost + L"/?g=7"},
        {L"http://bbs.velgame.cn/?g=1", L"http://bbs.velgame.cn/?g=1"},
        {L"http://g.cn/a,b", L"http://g.cn/a,b"},
    };
    for (const Case& c : cases) {
        g_received.clear();
        bool cancel = false;
        IDispatch* newWindow = nullptr;
        player.OnNewWindow3(&newWindow, cancel, 0, kGameUrl, c.url);
        // Cancel must be set each time, or the browser would open a window of its own besides the
        // client's tab.
        EXPECT_TRUE(cancel) << c.url.str().size();
        ASSERT_EQ(g_received.size(), 1u);
        EXPECT_EQ(g_received[0].command, CD_OPEN_WEB_TAB);
        EXPECT_EQ(g_received[0].text, c.sent.str());
    }
}

// Wine's browser never has a document, so its Refresh refuses: this shows the
// player's reload when there is nothing to refresh.
TEST_F(PlayerWindowTest, RefreshFromTheClientLoadsTheGamePageAgain) {
    LoopbackPortal portal;
    ASSERT_TRUE(portal.IsReady()) << portal.Problem();
    const LoopbackHost host = portal.OpenPrivateHost(L"portal");
    ASSERT_NE(host.port, 0);
    LoopbackRoute page;
    page.path = "/refreshed-game";
    page.port = host.port;
    page.body = "<html><body>game</body></html>";
    page.headers = {{"Content-Type", "text/html"}};
    portal.AddRoute(page);
    // Counts by path alone; the query in the game address below does not matter for the match.
    const auto requests = [&] { return portal.RequestsFor("/refreshed-game", host.port).size(); };

    // Built directly, without seams, because the address depends on the portal's port. Being
    // declared after the portal, it is destroyed before it, and before TearDown destroys its
    // parent window.
    CMainWnd player(m_client, CString(host.base.c_str()) + L"/refreshed-game?gid=7&sid=3", L"0");
    ASSERT_TRUE(player.Create());
    player.ShowWindow(SW_SHOW);
    // The first load has to arrive before the refresh is sent; otherwise the second request could
    // not be told from a late first one.
    ASSERT_TRUE(harness::WaitUntil([&] { return requests() == 1; }));
    g_received.clear();
    EXPECT_TRUE(SendCopyData(player.GetSafeHwnd(), CD_PLAYER_REFRESH, L"1"));
    EXPECT_TRUE(harness::WaitUntil([&] { return requests() == 2; }))
        << "the game page was not asked for again";
    EXPECT_TRUE(g_received.empty()) << "a refresh sends the client nothing";
}

TEST_F(PlayerWindowTest, SendToClientSkipsEmptyTextAndGarbageChangesNothing) {
    CMainWnd& player = MakePlayer();
    g_received.clear();
    // The last argument decides: without text nothing goes out, even when a window handle is given
    // as in the next call. With text but no handle, the text goes alone, with no comma in front.
    player.SendToClient(CD_TOGGLE_MAIN, CString(), CString());
    player.SendToClient(CD_PLAYER_TITLE, L"0x1", CString());
    EXPECT_TRUE(g_received.empty());
    player.SendToClient(CD_TOGGLE_MAIN, CString(), L"1");
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].text, L"1");

    // Unknown codes, no data, odd or huge claims: nothing sent, nothing breaks.
    g_received.clear();
    HWND hwnd = player.GetSafeHwnd();
    const wchar_t text[] = L"1";
    // Each entry is the command, the byte count and the data pointer. The count of 3 covers one
    // and a half wchar_t, so it is no whole number of characters.
    COPYDATASTRUCT cases[] = {
        {999, sizeof text, const_cast<wchar_t*>(text)},
        {1011, sizeof text, const_cast<wchar_t*>(text)},
        {CD_PLAYER_PAY - 8, 0, nullptr},
        {CD_PLAYER_CREATED, 3, const_cast<wchar_t*>(text)},
        {CD_PLAYER_TITLE, 0, nullptr},
    };
    // Sent raw, so the byte counts and pointers arrive exactly as listed. SendMessageW returns
    // after the handler has run, so an answer to the client would already be in the list.
    for (COPYDATASTRUCT& data : cases) ::SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_TRUE(g_received.empty());
    EXPECT_TRUE(::IsWindow(hwnd));
}

TEST_F(PlayerWindowTest, EscF11AndF10GoToTheClient) {
    CMainWnd& player = MakePlayer();
    g_received.clear();
    // F10 comes as WM_SYSKEYDOWN because Windows treats it as the menu key. The order here is the
    // order of the received commands checked below.
    MSG keys[] = {
        {player.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0},
        {player.GetSafeHwnd(), WM_KEYDOWN, VK_F11, 0},
        {player.GetSafeHwnd(), WM_SYSKEYDOWN, VK_F10, 0},
    };
    // True means the player has used the key up and a message loop would not dispatch it any
    // further.
    for (MSG& key : keys) EXPECT_TRUE(player.PreTranslateMessage(&key));
    ASSERT_EQ(g_received.size(), 3u);
    EXPECT_EQ(g_received[0].command, CD_LEAVE_FULLSCREEN);
    EXPECT_EQ(g_received[1].command, CD_LEAVE_FULLSCREEN);
    EXPECT_EQ(g_received[2].command, CD_TOGGLE_MAIN);
    for (const ReceivedCommand& r : g_received) EXPECT_EQ(r.text, L"1");
    MSG enter = {player.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
    EXPECT_FALSE(player.PreTranslateMessage(&enter)) << "Enter is still dispatched";
}

TEST_F(PlayerWindowTest, NoClientWindowNoPlayerWindow) {
    // One handle is null and the other a number that names no window. Create must fail for both
    // and leave an object without a window that can still be destroyed.
    for (HWND client : {static_cast<HWND>(nullptr), reinterpret_cast<HWND>(0x7fff0)}) {
        CMainWnd player(client, kGameUrl, L"0");
        EXPECT_FALSE(player.Create());
        EXPECT_FALSE(player.IsWindow());
    }
}
