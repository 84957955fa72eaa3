// The real player program, alone and under the real client on the loopback
// portal. Wine completes no page, so a player stays on its loading page and
// its tab on the loading title: the tests look at processes, command lines,
// windows, the toolbar's pixels and the portal's requests.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/MainWndLayout.h"
#include "shell/common/CopyData.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/XInput.h"

// After windows.h, which they need.
#include <tlhelp32.h>
#include <winternl.h>

using namespace harness;

namespace {

// The command line a process was started with, read from its parameter block
// (same bitness as this test); empty when it cannot be read.
std::wstring ProcessCommandLine(DWORD processId) {
    using QueryProcess = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!process || !query) return std::wstring();
    std::wstring line;
    PROCESS_BASIC_INFORMATION basic = {};
    PEB peb = {};
    RTL_USER_PROCESS_PARAMETERS parameters = {};
    if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
        ::ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
        ::ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, nullptr)) {
        line.resize(parameters.CommandLine.Length / sizeof(wchar_t));
        if (!::ReadProcessMemory(process, parameters.CommandLine.Buffer, line.data(),
                                 parameters.CommandLine.Length, nullptr)) {
            line.clear();
        }
    }
    ::CloseHandle(process);
    return line;
}

// The Velstage.exe processes that parent started.
std::vector<DWORD> PlayerProcessIds(DWORD parentId) {
    std::vector<DWORD> ids;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32W entry = {sizeof entry};
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parentId && _wcsicmp(entry.szExeFile, L"Velstage.exe") == 0) {
            ids.push_back(entry.th32ProcessID);
        }
    }
    ::CloseHandle(snapshot);
    return ids;
}

bool ProcessEnds(DWORD processId, DWORD timeoutMs) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!process) return true;  // already gone
    const bool ended =
        WaitUntil([&] { return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, timeoutMs);
    ::CloseHandle(process);
    return ended;
}

// The windows named "Child" directly under parent.
std::vector<HWND> PlayerWindowsUnder(HWND parent) {
    std::vector<HWND> found;
    for (HWND child = ::FindWindowExW(parent, nullptr, nullptr, L"Child"); child;
         child = ::FindWindowExW(parent, child, nullptr, L"Child")) {
        found.push_back(child);
    }
    return found;
}

HWND PlayerWindowOf(HWND parent, DWORD processId) {
    for (HWND child : PlayerWindowsUnder(parent)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(child, &owner);
        if (owner == processId) return child;
    }
    return nullptr;
}

CString HexHandle(HWND hwnd) {
    CString text;
    text.Format(L"0x%x", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(hwnd)));
    return text;
}

// A window of this test that plays the client's main window.
HWND MakeStandInClientWindow() {
    static const wchar_t* cls = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelPlayerProcessClient";
        ::RegisterClassW(&wc);
        return L"VelPlayerProcessClient";
    }();
    return ::CreateWindowExW(0, cls, L"client", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 800, 600,
                             nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(PlayerStartup, WithoutAClientWindowThePlayerEndsAtOnce) {
    ProgramFolder folder;
    HWND gone = MakeStandInClientWindow();
    const CString goneText = HexHandle(gone);
    ::DestroyWindow(gone);
    const CString url = L"http://127.0.0.1:9/?m=game&gid=7&sid=3,0";
    const CString cases[] = {
        L"",
        L"0x1a2b",              // only the handle
        L"zz12 " + url,         // not hex
        L"0xqq " + url,         // not hex after the prefix
        goneText + L" " + url,  // a window that no longer exists
        L"0x0 " + url,
    };
    for (const CString& arguments : cases) {
        Process player = Process::Start(folder / L"Velstage.exe", arguments);
        ASSERT_TRUE(player.IsValid());
        EXPECT_TRUE(player.WaitForExit(10000)) << "still running with: " << Narrow(arguments);
        EXPECT_EQ(PlayerWindowsUnder(nullptr).size(), 0u);
    }

    // A real window: the player stays, and stands in it until it is closed.
    HWND client = MakeStandInClientWindow();
    ASSERT_NE(client, nullptr);
    Process player = Process::Start(folder / L"Velstage.exe", HexHandle(client) + L" " + url);
    HWND child = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (child = PlayerWindowOf(client, player.Id())) != nullptr; }));
    EXPECT_TRUE(player.IsRunning());
    ::PostMessageW(child, WM_CLOSE, 0, 0);
    EXPECT_TRUE(player.WaitForExit(10000));
    ::DestroyWindow(client);
}

namespace {

// A program folder on a portal host of its own, past the first run, whose
// close button ends the client.
class ClientWithPlayers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_portal.IsReady()) << m_portal.Problem();
        m_host = m_portal.OpenPrivateHost(L"portal");
        ASSERT_NE(m_host.port, 0);
        const CString ini = m_folder.ConfigIni();
        ::WritePrivateProfileStringW(L"hosts", L"portal", m_host.base.c_str(), ini);
        ::WritePrivateProfileStringW(L"main", L"num", L"5", ini);
        ::WritePrivateProfileStringW(L"main", L"CloseType", L"1", ini);
        LoopbackRoute page;
        page.role = L"portal";
        page.path = "/";
        page.port = m_host.port;
        page.body = "<html><body>game</body></html>";
        page.headers = {{"Content-Type", "text/html"}};
        m_portal.AddRoute(page);

        m_client = Process::Start(m_folder / L"Velbox.exe");
        m_main = WaitForWindow(WithProperty(L"Plaxa", m_client.Id()));
        ASSERT_NE(m_main, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return GetWindowState(m_main).visible; }));
        ASSERT_TRUE(m_client.WaitForIdle());
    }

    // A second start of the client asking for a game; it hands over and ends.
    void SecondStart(const wchar_t* arguments) {
        Process second = Process::Start(m_folder / L"Velbox.exe", arguments);
        ASSERT_TRUE(second.WaitForExit(10000));
    }

    // Waits for the player of a game to start and show its window; its
    // process id, 0 on time-out.
    DWORD WaitForNewPlayer(const std::vector<DWORD>& before, HWND& window) {
        DWORD found = 0;
        WaitUntil([&] {
            for (DWORD id : PlayerProcessIds(m_client.Id())) {
                if (std::find(before.begin(), before.end(), id) == before.end()) found = id;
            }
            return found != 0 && (window = PlayerWindowOf(m_main, found)) != nullptr;
        });
        return found;
    }

    size_t GamePageRequests(const char* ids) const {
        size_t count = 0;
        for (const std::string& line : m_portal.RequestsFor("/", m_host.port)) {
            count += line.find("a=gamewin") != std::string::npos && line.find(ids) != std::string::npos;
        }
        return count;
    }

    CString GameUrl(const wchar_t* ids) const {
        return CString(m_host.base.c_str()) + L"/?m=game&c=index&a=gamewin&frame=nuskbox&" + ids;
    }

    LoopbackPortal m_portal;
    LoopbackHost m_host;
    ProgramFolder m_folder;
    Process m_client;
    HWND m_main = nullptr;
};

}  // namespace

TEST_F(ClientWithPlayers, SecondStartOpensTheGameInAPlayerThatTheClientEndsWithItsTabAndItself) {
    // A second start "app ss.7.3": the client starts the player on the game window page.
    SecondStart(L"app ss.7.3");
    HWND first = nullptr;
    const DWORD firstId = WaitForNewPlayer({}, first);
    ASSERT_NE(firstId, 0u) << "no player window under the client";
    const CString expectedLine = L"\"" + (m_folder / L"Velstage.exe") + L"\" " + HexHandle(m_main) + L" " +
                                 GameUrl(L"gid=7&sid=3") + L",0";
    EXPECT_EQ(Narrow(ProcessCommandLine(firstId).c_str()), Narrow(expectedLine));

    // "Child", a child of the main window over the tab area.
    EXPECT_EQ(::GetParent(first), m_main);
    EXPECT_TRUE(::GetWindowLongW(first, GWL_STYLE) & WS_CHILD);
    RECT mainRect = {}, rect = {};
    ::GetWindowRect(m_main, &mainRect);
    ::GetWindowRect(first, &rect);
    ::MapWindowPoints(nullptr, m_main, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 86);
    EXPECT_EQ(rect.right - rect.left, (mainRect.right - mainRect.left) - 2);
    EXPECT_EQ(rect.bottom - rect.top, (mainRect.bottom - mainRect.top) - 113);
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(first) != FALSE; })) << "its tab is not in front";
    // The player asks the portal for the game page.
    EXPECT_TRUE(WaitUntil([&] { return GamePageRequests("gid=7&sid=3") >= 1; }));

    // A second game takes the front; the first game's address again brings
    // the first tab back and starts nothing.
    SecondStart(L"app ss.8.1");
    HWND second = nullptr;
    const DWORD secondId = WaitForNewPlayer({firstId}, second);
    ASSERT_NE(secondId, 0u);
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(second) && !::IsWindowVisible(first); }));
    SecondStart(L"app ss.7.3");
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(first) && !::IsWindowVisible(second); }));
    ASSERT_TRUE(m_client.WaitForIdle());
    EXPECT_EQ(PlayerProcessIds(m_client.Id()).size(), 2u);
    EXPECT_EQ(PlayerWindowsUnder(m_main).size(), 2u);

    // The close box of the first player's tab (the second of the strip, after
    // the game centre's), clicked as a user does: its player ends.
    const int tabX = 109 + 109 + 1, tabWidth = 109;
    const std::string closeBox = ScreenPointText(m_main, tabX + tabWidth - 14, 38);
    ASSERT_TRUE(Xdotool("mousemove " + closeBox));
    ASSERT_TRUE(Xdotool("click 1"));
    EXPECT_TRUE(ProcessEnds(firstId, 10000)) << "the closed tab's player still runs";
    EXPECT_FALSE(::IsWindow(first));
    EXPECT_EQ(PlayerWindowsUnder(m_main), std::vector<HWND>{second});

    // Ending the client ends every player.
    ::PostMessageW(m_main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(m_client.WaitForExit(15000));
    EXPECT_TRUE(ProcessEnds(secondId, 5000)) << "a player outlived the client";
}

TEST_F(ClientWithPlayers, ToolbarAndKeysOfARunningPlayerReachTheClient) {
    SecondStart(L"app ss.7.3");
    HWND player = nullptr;
    const DWORD playerId = WaitForNewPlayer({}, player);
    ASSERT_NE(playerId, 0u);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(player) != FALSE; }));
    ASSERT_TRUE(m_client.WaitForIdle());
    RECT mainRect = {};
    ::GetWindowRect(m_main, &mainRect);
    const int width = mainRect.right - mainRect.left;
    // The toolbar of player mode, of a client without a bound account (the fresh folder's).
    const ToolbarRects tools = LayoutToolbarRects(width, false, false, false);
    const auto centre = [&](const RECT& r) {
        return ScreenPointText(m_main, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };

    // The toolbar's buttons of player mode reach the game in front. Refresh
    // loads the game page again.
    ASSERT_TRUE(WaitUntil([&] { return GamePageRequests("gid=7&sid=3") == 1; }));
    ASSERT_TRUE(Xdotool("mousemove " + centre(tools.refresh) + " click 1"));
    EXPECT_TRUE(WaitUntil([&] { return GamePageRequests("gid=7&sid=3") == 2; }))
        << "refresh did not reach the game";
    // Pay: the player hands the pay page back, without the page's ids (it never completed), and the client
    // opens it in a web tab.
    const LoopbackHost pay = m_portal.OpenPrivateHost(L"pay");
    ASSERT_NE(pay.port, 0);
    ::WritePrivateProfileStringW(L"hosts", L"pay", pay.base.c_str(), m_folder.ConfigIni());
    ASSERT_TRUE(Xdotool("mousemove " + centre(tools.pay) + " click 1"));
    EXPECT_TRUE(WaitUntil([&] {
        for (const std::string& line : m_portal.RequestsFor("/", pay.port)) {
            if (line.find("\"query\": \"ml_pay=nuskbox&g=&s=\"") != std::string::npos) return true;
        }
        return false;
    })) << "no web tab asked the pay host for the pay page";
    EXPECT_FALSE(::IsWindowVisible(player)) << "the pay page's tab is not in front";
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(m_main, 219 + 40, 36) + " click 1"));
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(player) != FALSE; }))
        << "the game's tab did not come back";

    // Mute: the player takes it and the button changes its face.
    RECT muteOnScreen = tools.mute;
    ::MapWindowPoints(m_main, nullptr, reinterpret_cast<POINT*>(&muteOnScreen), 2);
    // Away from the button first, so that neither picture is a hover face.
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(m_main, width / 2, 300)));
    const ScreenShot soundOn(muteOnScreen);
    ASSERT_TRUE(Xdotool("mousemove " + centre(tools.mute) + " click 1"));
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(m_main, width / 2, 300)));
    const auto differs = [&] {
        const ScreenShot now(muteOnScreen);
        for (int y = 0; y < now.Height(); ++y) {
            for (int x = 0; x < now.Width(); ++x) {
                if (ColourDistance(now.Pixel(x, y), soundOn.Pixel(x, y)) > 24) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(WaitUntil(differs, 5000)) << "the mute button kept its face";

    // Full screen, left by Esc in the game.
    ASSERT_TRUE(Xdotool("mousemove " + centre(tools.fullScreen) + " click 1"));
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    ASSERT_TRUE(WaitUntil(
        [&] { return GetWindowState(m_main).rect.right - GetWindowState(m_main).rect.left == screenWidth; }));
    ::PostMessageW(player, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    EXPECT_TRUE(WaitUntil([&] {
        const RECT now = GetWindowState(m_main).rect;
        return ::EqualRect(&now, &mainRect) != FALSE;
    })) << "Esc in the game left the client in full screen";

    // F10 in the game, a system key, hides the client.
    ::PostMessageW(player, WM_SYSKEYDOWN, VK_F10, 0x20440001);
    EXPECT_TRUE(WaitUntil([&] { return !GetWindowState(m_main).visible; }))
        << "F10 in the game did not hide the client";
    EXPECT_TRUE(::IsWindow(player));
}

// Copy-data names no sender: from this process, only web addresses open
// anything. A new tab would come to the front and hide the game's window, so
// the game staying in front shows that none was made.
TEST_F(ClientWithPlayers, CopyDataFromAnotherProcessEarnsNoTabAndOpensOnlyWebAddresses) {
    SecondStart(L"app ss.7.3");
    HWND player = nullptr;
    ASSERT_NE(WaitForNewPlayer({}, player), 0u);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(player) != FALSE; }));
    RECT playerRect = {};
    ::GetWindowRect(player, &playerRect);

    // A window of this process where a player stands, and one at the top level.
    HWND inside = MakeStandInClientWindow();
    ::SetWindowLongW(inside, GWL_STYLE, WS_CHILD | WS_VISIBLE);
    ::SetParent(inside, m_main);
    ::MoveWindow(inside, 1, 86, 200, 100, TRUE);
    ::ShowWindow(inside, SW_HIDE);
    HWND outside = MakeStandInClientWindow();
    ASSERT_EQ(::GetParent(inside), m_main);
    const CString gameUrl = GameUrl(L"gid=7&sid=3");
    for (HWND named : {inside, outside, player}) {
        SendCopyData(m_main, CD_PLAYER_CREATED, HexHandle(named) + L"," + gameUrl);
        SendCopyData(m_main, CD_PLAYER_CREATED, HexHandle(named) + L"," + gameUrl, named);
    }
    for (const wchar_t* url :
         {L"file:///C:/windows/win.ini", L"javascript:alert(1)", L"\\\\host\\share\\a.html"}) {
        SendCopyData(m_main, CD_OPEN_WEB_TAB, url);
    }
    const wchar_t text[] = L"http";
    COPYDATASTRUCT garbage[] = {
        {999, sizeof text, const_cast<wchar_t*>(text)},
        {CD_PLAYER_CREATED, 0, nullptr},
        {CD_PLAYER_TITLE, 0, nullptr},
        {CD_OPEN_WEB_TAB, 3, const_cast<wchar_t*>(text)},
    };
    for (COPYDATASTRUCT& data : garbage) {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(m_main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000,
                              &answer);
    }
    ASSERT_TRUE(m_client.WaitForIdle());
    EXPECT_TRUE(::IsWindowVisible(player)) << "a tab came to the front";
    RECT now = {};
    ::GetWindowRect(player, &now);
    EXPECT_TRUE(::EqualRect(&now, &playerRect));
    EXPECT_FALSE(::IsWindowVisible(inside)) << "a window of no player was shown";
    RECT insideRect = {};
    ::GetWindowRect(inside, &insideRect);
    ::MapWindowPoints(nullptr, m_main, reinterpret_cast<POINT*>(&insideRect), 2);
    EXPECT_EQ(insideRect.right - insideRect.left, 200) << "a window of no player was moved";
    EXPECT_TRUE(::IsWindowVisible(outside));
    EXPECT_EQ(::GetParent(outside), nullptr);
    EXPECT_EQ(PlayerProcessIds(m_client.Id()).size(), 1u);

    // An http address opens a web tab, which comes to the front.
    SendCopyData(m_main, CD_OPEN_WEB_TAB, CString(m_host.base.c_str()) + L"/from-another-process");
    EXPECT_TRUE(
        WaitUntil([&] { return !m_portal.RequestsFor("/from-another-process", m_host.port).empty(); }));
    EXPECT_FALSE(::IsWindowVisible(player));
    ::DestroyWindow(inside);
    ::DestroyWindow(outside);
}
