// Players on the real main window: a launch that fails or a program that is
// missing gives the selection back; a player window becomes a tab only when a
// player this client started owns it; titles reach only player tabs; links
// from players open only as web addresses. The player is the stand-in.

#include <string>
#include <vector>

#include "shell/message/Message.h"
#include "portal/players/PlayerLaunch.h"
#include "shell/common/CopyData.h"
#include "tests/shell/mainwnd/BoxUser.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/StandInControl.h"

using namespace harness;

namespace {

// An apostrophe is the one quote an address may hold; the comma is the one the
// player cuts its argument at.
const wchar_t kGameUrl[] = L"http://www.velgame.cn/?m=game&gid=7&sid=3&a=b'c,d";
const wchar_t kCentre[] = L"http://client.velgame.cn/client/index/";
const wchar_t kPlayerMissingText[] =
    L"\u7a0b\u5e8f\u6570\u636e\u635f\u574f\uff0c\u662f\u5426\u4e0b\u8f7d\u6700\u65b0\u7248\u672c";  // "程序数据损坏，是否下载最新版本"

class MainWndPlayersTest : public MainWndTest {
protected:
    void TearDown() override {
        ::WritePrivateProfileStringW(L"hosts", nullptr, nullptr, ConfigIni());
        MainWndTest::TearDown();
        if (m_fakePlayer) ::DeleteFileW(ProgramDir() + L"Velstage.exe");
        // A stand-in does not end when its child window closes, as a player does.
        for (DWORD id : m_started) {
            if (HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
                ::TerminateProcess(process, 0);
                ::WaitForSingleObject(process, 5000);
                ::CloseHandle(process);
            }
        }
    }

    CMainWnd& CreateMainWithSeams() {
        MainWndSeams seams = RecordingSeams();
        m_windows.webTab = [this](IClientHost& host, const WebTabRequest& request) -> HWND {
            m_webTabs.push_back(request.url);
            return ::CreateWindowExW(0, L"STATIC", request.url, WS_CHILD, 0, 0, 10, 10, host.HostWindow(),
                                     nullptr, nullptr, nullptr);
        };
        seams.client.messageBox = [this](HWND, const CString& text, const CString&, UINT) {
            m_boxes.push_back(text);
            return IDCANCEL;
        };
        seams.client.clientMessage = [this](IClientHost&, const CString& text, const CString& link) -> INT_PTR {
            m_clientBoxes.push_back({text, link});
            return IDCANCEL;
        };
        seams.client.startPlayer = [this](const CString& commandLine, const CString&) -> HANDLE {
            m_commandLines.push_back(commandLine);
            if (m_standInOptions.IsEmpty()) return nullptr;
            // This executable stands one folder below the tests folder.
            CString line = L"\"" + ProgramDir() + L"..\\standin.exe\" " + m_standInOptions;
            std::vector<wchar_t> buffer(line.GetString(), line.GetString() + line.GetLength() + 1);
            STARTUPINFOW startup = {};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process = {};
            if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process)) {
                return nullptr;
            }
            ::CloseHandle(process.hThread);
            m_started.push_back(process.dwProcessId);
            return process.hProcess;
        };
        return CreateMain(seams);
    }
    void PlacePlayerProgram() {
        m_fakePlayer = true;
        HANDLE file = ::CreateFileW(ProgramDir() + L"Velstage.exe", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ::CloseHandle(file);
    }
    const std::vector<stTabItem>& Tabs() const { return m_main->TabStrip().Tabs(); }
    void Send(ULONG_PTR command, const CString& text) {
        SendCopyData(Main(), command, text.GetString(), nullptr);
    }

    struct ClientBox {
        CString text, link;
    };
    std::vector<ClientBox> m_clientBoxes;
    std::vector<CString> m_webTabs, m_boxes, m_commandLines;
    std::vector<DWORD> m_started;
    CString m_standInOptions;
    bool m_fakePlayer = false;
};

}  // namespace

TEST_F(MainWndPlayersTest, MissingProgramAsksAndStartsNothing) {
    ::WritePrivateProfileStringW(L"hosts", L"client", L"http://127.0.0.1:9", ConfigIni());
    CMainWnd& main = CreateMainWithSeams();
    main.OpenTab(kCentre, kTabWebPage, L"centre", 1);
    main.OpenTab(kGameUrl, kTabPlayer, L"game", 1);
    // The client's own box, with the client host's home page as its link;
    // no system box.
    ASSERT_EQ(m_clientBoxes.size(), 1u);
    EXPECT_EQ(m_clientBoxes[0].text, kPlayerMissingText);
    EXPECT_EQ(m_clientBoxes[0].link, L"http://127.0.0.1:9/");
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_commandLines.empty());
    EXPECT_EQ(main.TabStrip().SelectedIndex(), 0) << "the selection comes back";
}

// The box itself: the client's skinned message box over the main window,
// its text dark and its link line blue; a click on the link opens the
// client host's home page through the shell and closes the box.
TEST_F(MainWndPlayersTest, MissingProgramBoxIsTheClientsOwnAndItsLinkOpensTheClientHostsHomePage) {
    ::WritePrivateProfileStringW(L"hosts", L"client", L"http://127.0.0.1:9", ConfigIni());
    ::WritePrivateProfileStringW(L"hosts", L"portal", L"http://127.0.0.1:8", ConfigIni());
    MainWndSeams seams = RecordingSeams();
    seams.client.clientMessage = &RunClientMessage;
    CMainWnd& main = CreateMain(seams);
    ShowMain();
    auto frame = LoadSkin(L"message.png");
    ASSERT_NE(frame, nullptr);

    bool ownerDisabled = false, sizeRight = false;
    COLORREF body = 0, corner = 0;
    int textPixels = 0, linkPixels = 0, labelPixels = 0, textBlue = -1;
    BoxUser hand(260, [&](HWND box) {
        ownerDisabled = !::IsWindowEnabled(Main());
        RECT r = {};
        ::GetWindowRect(box, &r);
        sizeRight = r.right - r.left == 260 && r.bottom - r.top == 140;
        WaitUntil([&] { return ScreenShot(r).Pixel(245, 45) == 0xFAFAFA; });
        SaveScreen(L"player_missing_box.png");
        const ScreenShot shot(r);
        body = shot.Pixel(245, 45);
        corner = shot.Pixel(1, 1);
        // The text in its box (40, 50) 190 x 20, the link line below it.
        const ScreenShot text(RECT{r.left + 40, r.top + 50, r.left + 230, r.top + 68});
        textPixels = CountPixelsNear(text, 0x3A3F36, 60);
        textBlue = CountPixelsNear(text, 0x0EAEFE, 40);
        const ScreenShot link(RECT{r.left + 40, r.top + 70, r.left + 230, r.top + 88});
        linkPixels = CountPixelsNear(link, 0x0EAEFE, 40);
        const ScreenShot label(RECT{r.left + 5, r.top + 7, r.left + 95, r.top + 25});
        labelPixels = CountPixelsNear(label, 0xFFFFFF, 60);
        Xdotool("mousemove " + ScreenPointText(box, 60, 76) + " click 1");
    });
    EXPECT_FALSE(main.LaunchPlayer(kGameUrl, 0));
    EXPECT_TRUE(hand.Done());
    EXPECT_FALSE(hand.Forced()) << "a click on the link did not close the box";
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(sizeRight);
    EXPECT_EQ(body, 0xFAFAFAu);
    EXPECT_LE(ColourDistance(corner, SkinPixel(frame.get(), 1, 1)), 2);
    EXPECT_GT(textPixels, 30);
    EXPECT_EQ(textBlue, 0);
    EXPECT_GT(linkPixels, 30);
    EXPECT_GT(labelPixels, 10);
    ASSERT_EQ(g_shellOpens.size(), 1u);
    EXPECT_EQ(g_shellOpens[0].file, L"http://127.0.0.1:9/");
    EXPECT_TRUE(g_messageBoxes.empty()) << "a system box was shown as well";
    EXPECT_EQ(main.Players().Count(), 0u);
}

TEST_F(MainWndPlayersTest, FailedLaunchGivesTheSelectionBack) {
    PlacePlayerProgram();
    CMainWnd& main = CreateMainWithSeams();
    main.OpenTab(kCentre, kTabWebPage, L"centre", 1);
    main.OpenTab(kGameUrl, kTabPlayer, L"game", 1);
    ASSERT_EQ(m_commandLines.size(), 1u);
    EXPECT_EQ(m_commandLines[0], ComposePlayerCommandLine(ProgramDir() + L"Velstage.exe", Main(), kGameUrl, false));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"\u5f00\u542f\u5931\u8d25\uff0c\u8bf7\u91cd\u542f\u7a0b\u5e8f");
    EXPECT_EQ(main.TabStrip().SelectedIndex(), 0);
    EXPECT_EQ(main.Players().Count(), 0u);
}

TEST_F(MainWndPlayersTest, APlayerThatEndsBeforeReportingGivesTheSelectionBack) {
    PlacePlayerProgram();
    CMainWnd& main = CreateMainWithSeams();
    main.OpenTab(kCentre, kTabWebPage, L"centre", 1);
    m_standInOptions = L"--exit";
    main.OpenTab(kGameUrl, kTabPlayer, L"game", 1);
    EXPECT_EQ(main.TabStrip().SelectedIndex(), -1);
    EXPECT_TRUE(WaitUntil([&] { return main.TabStrip().SelectedIndex() == 0; }));
    EXPECT_EQ(main.Players().Count(), 0u);
    EXPECT_EQ(Tabs().size(), 1u);
}

TEST_F(MainWndPlayersTest, OnlyItsOwnPlayersWindowBecomesATab) {
    PlacePlayerProgram();
    CMainWnd& main = CreateMainWithSeams();
    main.OpenTab(kCentre, kTabWebPage, L"centre", 1);
    const CString composed = EncodeUrlForCommandLine(kGameUrl);
    // The stand-in plays the started player: a child window under the main
    // window that reports itself with the URL as the client composed it.
    m_standInOptions = L"--child-of " + FormatHandleText(Main()) + L" --to-window " + FormatHandleText(Main()) +
                       L" --send \"1000:{child}," + composed + L"\"";
    main.OpenTab(kGameUrl, kTabPlayer, L"game", 1);
    ASSERT_TRUE(WaitUntil([&] { return Tabs().size() == 2; }));
    const stTabItem player = Tabs()[1];
    EXPECT_EQ(player.url, kGameUrl) << "the key is the URL OpenTab got";
    EXPECT_EQ(player.title, L"\u6b63\u5728\u52a0\u8f7d...");
    EXPECT_EQ(player.kind, kTabPlayer);
    EXPECT_EQ(main.TabStrip().SelectedIndex(), 1);

    // The same URL again selects its tab and starts nothing.
    main.OpenTab(kCentre, kTabWebPage, L"centre", 1);
    main.OpenTab(kGameUrl, kTabPlayer, L"game", 1);
    EXPECT_EQ(m_commandLines.size(), 1u);
    EXPECT_EQ(main.TabStrip().SelectedIndex(), 1);

    // 1000 again for a window already in a tab, for a window of this
    // process, for the main window itself: no tab, windows untouched.
    HWND own = ::CreateWindowExW(0, L"STATIC", L"own", WS_CHILD, 5, 5, 10, 10, Main(), nullptr, nullptr, nullptr);
    for (HWND named : {player.child, own, Main(), static_cast<HWND>(nullptr)}) {
        Send(CD_PLAYER_CREATED, FormatHandleText(named) + L"," + composed);
    }
    EXPECT_EQ(Tabs().size(), 2u);
    EXPECT_FALSE(::IsWindowVisible(own));
    RECT ownRect = {};
    ::GetWindowRect(own, &ownRect);
    ::MapWindowPoints(nullptr, Main(), reinterpret_cast<POINT*>(&ownRect), 2);
    EXPECT_EQ(ownRect.left, 5);

    // 1001: only a player tab's window is retitled.
    Send(CD_PLAYER_TITLE, FormatHandleText(own) + L",nope");
    Send(CD_PLAYER_TITLE, FormatHandleText(Tabs()[0].child) + L",nope");
    EXPECT_EQ(Tabs()[0].title, L"centre");
    Send(CD_PLAYER_TITLE, FormatHandleText(player.child) + L",Dragon-3\u670d");
    EXPECT_EQ(Tabs()[1].title, L"Dragon-3\u670d");

    // 1002: only web addresses.
    const size_t webTabs = m_webTabs.size();
    for (const wchar_t* url : {L"file:///c:/windows/win.ini", L"javascript:alert(1)", L"\\\\host\\share\\x.exe",
                               L"http://pay.velgame.cn/?a=1\"", L"http://:80/x"}) {
        Send(CD_OPEN_WEB_TAB, url);
    }
    EXPECT_EQ(m_webTabs.size(), webTabs);
    Send(CD_OPEN_WEB_TAB, L"http://pay.velgame.cn/?a=1,2");
    ASSERT_EQ(m_webTabs.size(), webTabs + 1);
    EXPECT_EQ(m_webTabs.back(), L"http://pay.velgame.cn/?a=1,2");

    // Garbage: unknown codes, no data, odd and huge claims change nothing.
    const size_t tabs = Tabs().size();
    const wchar_t text[] = L"0x1,http://x.cn/";
    COPYDATASTRUCT garbage[] = {
        {999, sizeof text, const_cast<wchar_t*>(text)},
        {1011, sizeof text, const_cast<wchar_t*>(text)},
        {CD_PLAYER_CREATED, 0, const_cast<wchar_t*>(text)},
        {CD_PLAYER_CREATED, 7, const_cast<wchar_t*>(text)},
        {CD_OPEN_WEB_TAB, 0, nullptr},
    };
    for (COPYDATASTRUCT& data : garbage) ::SendMessageW(Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_EQ(Tabs().size(), tabs);
    ::DestroyWindow(own);

    // Closing the tab closes the player's window and lets the process go.
    main.CloseTab(1, Tabs()[1]);
    EXPECT_FALSE(::IsWindow(player.child));
    EXPECT_EQ(main.Players().Count(), 0u);
}

TEST_F(MainWndPlayersTest, EndingTheClientEndsAPlayerStillStarting) {
    PlacePlayerProgram();
    CMainWnd& main = CreateMainWithSeams();
    // A player that never reports (a stand-in with no window under ours).
    m_standInOptions = L"--title starting";
    main.OpenTab(kGameUrl, kTabPlayer, L"game", 1);
    ASSERT_EQ(m_started.size(), 1u);
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, m_started[0]);
    ASSERT_TRUE(process);
    DestroyMain();
    EXPECT_EQ(::WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    ::CloseHandle(process);
}

TEST_F(MainWndPlayersTest, SecondStartOpensTheGameWindowWithEncodedIds) {
    PlacePlayerProgram();
    CMainWnd& main = CreateMainWithSeams();
    Send(CD_OPEN_GAME, L"7&x=1.3");
    ASSERT_EQ(m_commandLines.size(), 1u);
    EXPECT_NE(m_commandLines[0].Find(L"&gid=7%26x%3D1&sid=3,0"), -1) << m_commandLines[0].str().size();
    EXPECT_TRUE(main.IsWindowVisible()) << "a second start shows the client";
}
