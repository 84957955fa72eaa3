// The real player program, alone and under the real client on the loopback
// portal. Wine completes no page, so a player stays on its loading page and
// its tab on the loading title: the tests look at processes, command lines,
// windows, the tab strip's and the toolbar's pixels and the portal's requests.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/Handles.h"
#include "framework/skin/GdiPlusSession.h"
#include "shell/common/CopyData.h"
#include "shell/host/MainSkin.h"
#include "shell/host/MainWndLayout.h"
#include "shell/tabs/TabStrip.h"
#include "shell/tabs/TabStripPainter.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/StandInControl.h"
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

const wchar_t kGameCentreTitle[] = L"\u6e38\u620f\u4e2d\u5fc3";        // "游戏中心"
const wchar_t kPlayerLoadingTitle[] = L"\u6b63\u5728\u52a0\u8f7d...";  // "正在加载..."

// The main window's top band (tab strip and toolbar) as the screen shows
// it, and what the client's own painters make of it.
class TopBand {
public:
    static constexpr int kHeight = 86;
    TopBand(HWND main, int width)
        : m_screen(::GetDC(nullptr)), m_band(m_screen, width, kHeight), m_width(width) {
        POINT origin = {0, 0};
        ::ClientToScreen(main, &origin);
        ::BitBlt(m_band.Get(), 0, 0, width, kHeight, m_screen, origin.x, origin.y, SRCCOPY);
    }
    ~TopBand() { ::ReleaseDC(nullptr, m_screen); }
    TopBand(const TopBand&) = delete;
    TopBand& operator=(const TopBand&) = delete;

    // The pixels of area (client coordinates) once the strip painter has
    // drawn the game-centre tab and, selected, a player tab titled title over
    // this band, as the main window paints its strip.
    std::vector<COLORREF> PaintedPlayerTab(const CMainSkin& skin, const CString& title,
                                           const RECT& area) const {
        MemoryDC painted(m_screen, m_width, kHeight);
        ::BitBlt(painted.Get(), 0, 0, m_width, kHeight, m_band.Get(), 0, 0, SRCCOPY);
        CTabStrip strip;
        stTabItem tab;
        tab.kind = kTabWebPage;
        tab.title = kGameCentreTitle;
        strip.Add(tab);
        tab.kind = kTabPlayer;
        tab.title = title;
        tab.selected = 1;
        strip.Add(tab);
        strip.Layout(m_width);
        {
            Gdiplus::Graphics graphics(painted.Get());
            skin.StringFormat()->SetAlignment(Gdiplus::StringAlignmentNear);
            graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
            PaintTabStrip(graphics, strip, skin, PageTitleFn());
            graphics.Flush(Gdiplus::FlushIntentionSync);
        }
        return Pixels(painted.Get(), area);
    }

private:
    static std::vector<COLORREF> Pixels(HDC dc, const RECT& area) {
        std::vector<COLORREF> pixels;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                const COLORREF bgr = ::GetPixel(dc, x, y);
                pixels.push_back(RGB(GetBValue(bgr), GetGValue(bgr), GetRValue(bgr)));
            }
        }
        return pixels;
    }

    HDC m_screen;
    MemoryDC m_band;
    int m_width;
};

// The screen's pixels of a client rectangle of the main window.
std::vector<COLORREF> ScreenPixels(HWND main, const RECT& area) {
    RECT onScreen = area;
    ::MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
    const ScreenShot shot(onScreen);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width(); ++x) pixels.push_back(shot.Pixel(x, y));
    }
    return pixels;
}

// Pixels of a shot within a small distance of a colour (0xRRGGBB).
int CountNear(const ScreenShot& shot, COLORREF colour) {
    int count = 0;
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width(); ++x) count += ColourDistance(shot.Pixel(x, y), colour) <= 60;
    }
    return count;
}

// How many pixels of two pictures of one area differ (all, when their sizes differ).
size_t DifferingPixels(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    return differing;
}

// The share of a toolbar icon's opaque pixels that the screen shows at its
// place in button (client coordinates): the icon is drawn 1:1 at
// (left + insetLeft, top + insetTop) from the cell at (0, cellY).
double IconShown(HWND main, const RECT& button, Gdiplus::Bitmap& icons, int insetLeft, int insetTop,
                 int cellY, int cellHeight) {
    if (IsHiddenRect(button)) return 0;
    POINT origin = {button.left + insetLeft, button.top + insetTop};
    ::ClientToScreen(main, &origin);
    const ScreenShot shot(RECT{origin.x, origin.y, origin.x + 50, origin.y + cellHeight});
    int opaque = 0, shown = 0;
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < 50; ++x) {
            Gdiplus::Color c;
            icons.GetPixel(x, cellY + y, &c);
            if (c.GetA() != 255) continue;
            ++opaque;
            shown += ColourDistance(shot.Pixel(x, y), c.GetValue() & 0xFFFFFF) <= 8;
        }
    }
    return opaque ? static_cast<double>(shown) / opaque : 0;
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

    int ClientWidth() const {
        RECT rect = {};
        ::GetClientRect(m_main, &rect);
        return rect.right;
    }
    // The mouse in the middle of the tab area, where nothing lights up.
    void ParkMouse() const { Xdotool("mousemove " + ScreenPointText(m_main, ClientWidth() / 2, 300)); }
    // The tab after the game centre's.
    static RECT SecondTab(int width) {
        CTabStrip strip;
        stTabItem tab;
        strip.Add(tab);
        strip.Add(tab);
        strip.Layout(width);
        const stTabItem& second = strip.Tabs()[1];
        return TabRect(second.x, second.width);
    }

    // The client's skin and the toolbar's icon pictures, from the program folder.
    struct SkinForTests {
        explicit SkinForTests(const ProgramFolder& folder) {
            const CString dir = folder / L"skins\\web\\";
            skin = std::make_unique<CMainSkin>();
            skin->LoadImages(dir);
            skin->CreateTextObjects();
            subBar.reset(Gdiplus::Bitmap::FromFile(dir + L"subbar.png"));
            toolbar.reset(Gdiplus::Bitmap::FromFile(dir + L"toolbar.png"));
        }
        ~SkinForTests() {
            skin->FreeTextObjects();
            skin->FreeImages();
            skin.reset();
            subBar.reset();
            toolbar.reset();
        }
        GdiplusSession gdiplus;  // first in, last out
        std::unique_ptr<CMainSkin> skin;
        std::unique_ptr<Gdiplus::Bitmap> subBar, toolbar;
    };

    // The tools of player mode (of a client without a bound account, the
    // fresh folder's) stand where the layout puts them, each with its icon.
    void ExpectPlayerTools(SkinForTests& skin, int width) const {
        const ToolbarRects tools = LayoutToolbarRects(width, false, false, false);
        const struct {
            const char* name;
            RECT rect;
            Gdiplus::Bitmap* icons;
            int insetLeft, insetTop, cellY, cellHeight;
        } icons[] = {
            {"refresh", tools.refresh, skin.subBar.get(), 6, 3, 0, 18},
            {"pay", tools.pay, skin.subBar.get(), 6, 3, 36, 18},
            {"service", tools.service, skin.subBar.get(), 6, 3, 54, 18},
            {"newbie card", tools.newbie, skin.subBar.get(), 6, 3, 72, 18},
            {"full screen", tools.fullScreen, skin.toolbar.get(), 7, 4, 0, 17},
            {"repair", tools.repair, skin.toolbar.get(), 7, 4, 17, 17},
            {"capture", tools.capture, skin.toolbar.get(), 7, 4, 85, 17},
            {"alarm", tools.alarm, skin.toolbar.get(), 7, 4, 102, 17},
        };
        for (const auto& icon : icons) {
            EXPECT_TRUE(WaitUntil(
                [&] {
                    return IconShown(m_main, icon.rect, *icon.icons, icon.insetLeft, icon.insetTop,
                                     icon.cellY, icon.cellHeight) >= 0.95;
                },
                kScreenWaitMs))
                << "the toolbar shows no " << icon.name << " button";
        }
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
    // The top band before any game, with nothing under the mouse lit up: the
    // toolbar shows no player tools.
    const int width = ClientWidth();
    ParkMouse();
    const TopBand bandBefore(m_main, width);
    SkinForTests skin(m_folder);
    EXPECT_LT(
        IconShown(m_main, LayoutToolbarRects(width, false, false, false).pay, *skin.subBar, 6, 3, 36, 18),
        0.5);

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
    // The player reports its window before it has placed it; the place is
    // awaited, then checked.
    EXPECT_TRUE(WaitUntil([&] {
        ::GetWindowRect(first, &rect);
        ::MapWindowPoints(nullptr, m_main, reinterpret_cast<POINT*>(&rect), 2);
        return rect.right > rect.left;
    }));
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 86);
    EXPECT_EQ(rect.right - rect.left, (mainRect.right - mainRect.left) - 2);
    EXPECT_EQ(rect.bottom - rect.top, (mainRect.bottom - mainRect.top) - 113);
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(first) != FALSE; })) << "its tab is not in front";
    // The player asks the portal for the game page.
    EXPECT_TRUE(WaitUntil([&] { return GamePageRequests("gid=7&sid=3") >= 1; }));
    // Its tab, in front, shows "正在加载..." as the client's strip painter draws it (not the
    // "正在加载中" of a tab still waiting for its player), and the toolbar shows the player tools.
    const RECT tabs = SecondTab(width);
    const std::vector<COLORREF> loading = bandBefore.PaintedPlayerTab(*skin.skin, kPlayerLoadingTitle, tabs);
    EXPECT_NE(loading, bandBefore.PaintedPlayerTab(*skin.skin, L"\u6b63\u5728\u52a0\u8f7d\u4e2d", tabs));
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixels(m_main, tabs) == loading; }))
        << "the game's tab does not show the loading title in front: "
        << DifferingPixels(ScreenPixels(m_main, tabs), loading) << " pixels differ";
    ExpectPlayerTools(skin, width);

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
    EXPECT_TRUE(WaitUntil(differs, kScreenWaitMs)) << "the mute button kept its face";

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

// Titles and windows from processes the client did not start: a third
// process's window reported as a player's earns no tab and stays where it
// is; a title naming any window but a player tab's retitles nothing; junk
// sent to the player changes nothing there, and the player still takes its
// commands. The strip's pixels, against the client's own painter, show the
// titles.
TEST_F(ClientWithPlayers, OtherProcessesWindowsTitlesAndJunkChangeNothing) {
    const int width = ClientWidth();
    ParkMouse();
    const TopBand bandBefore(m_main, width);
    SkinForTests skin(m_folder);
    SecondStart(L"app ss.7.3");
    HWND player = nullptr;
    const DWORD playerId = WaitForNewPlayer({}, player);
    ASSERT_NE(playerId, 0u);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(player) != FALSE; }));
    ASSERT_TRUE(WaitUntil([&] { return GamePageRequests("gid=7&sid=3") == 1; }));
    const RECT tabs = SecondTab(width);
    const std::vector<COLORREF> loading = bandBefore.PaintedPlayerTab(*skin.skin, kPlayerLoadingTitle, tabs);
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixels(m_main, tabs) == loading; }));
    RECT playerRect = {};
    ::GetWindowRect(player, &playerRect);

    // A third process with a window inside the main window, which it reports
    // as a player's and then titles.
    const CString gameUrl = GameUrl(L"gid=7&sid=3");
    StandIn third(L"--child-of " + HandleText(m_main) + L" --to-window " + HandleText(m_main) +
                  L" --send \"1000:{child}," + gameUrl + L"\" --send \"1001:{child},Third-1\u670d\"");
    ASSERT_TRUE(third.IsUp());
    ASSERT_TRUE(WaitUntil([&] { return third.Record().sent.size() == 2; }));
    // Titles from this process for every window in the main window but the player's: the
    // games panel, the game centre's tab, the third process's window.
    for (HWND child = ::GetWindow(m_main, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (child != player) SendCopyData(m_main, CD_PLAYER_TITLE, HexHandle(child) + L",Wrong-2\u670d");
    }
    SendCopyData(m_main, CD_PLAYER_TITLE, HexHandle(m_main) + L",Wrong-3\u670d");
    ASSERT_TRUE(m_client.WaitForIdle());
    EXPECT_TRUE(::IsWindowVisible(player)) << "a tab came to the front";
    EXPECT_EQ(ScreenPixels(m_main, tabs), loading) << "a tab was retitled";
    RECT thirdRect = {};
    ::GetWindowRect(third.Child(), &thirdRect);
    ::MapWindowPoints(nullptr, m_main, reinterpret_cast<POINT*>(&thirdRect), 2);
    EXPECT_EQ(thirdRect.left, 0);
    EXPECT_EQ(thirdRect.top, 0);
    EXPECT_EQ(thirdRect.right, 100) << "the third process's window was moved";
    EXPECT_TRUE(::IsWindowVisible(third.Child())) << "the third process's window was hidden";
    EXPECT_EQ(::GetParent(third.Child()), m_main);

    // Junk to the player: unknown codes, the client's own codes, no data, an
    // odd count, half a megabyte.
    const wchar_t text[] = L"0x1,http://127.0.0.1:9/";
    std::wstring huge(512 * 1024, L'x');
    const auto data = [](ULONG_PTR code, DWORD bytes, const void* at) {
        return COPYDATASTRUCT{code, bytes, const_cast<void*>(at)};
    };
    COPYDATASTRUCT junk[] = {
        data(0, sizeof text, text),
        data(999, sizeof text, text),
        data(1011, sizeof text, text),
        data(0xFFFFFFFF, sizeof text, text),
        data(CD_PLAYER_CREATED, sizeof text, text),
        data(CD_PLAYER_TITLE, sizeof text, text),
        data(CD_OPEN_WEB_TAB, sizeof text, text),
        data(CD_OPEN_GAME, sizeof text, text),
        data(CD_TOGGLE_MAIN, sizeof text, text),
        data(CD_LEAVE_FULLSCREEN, sizeof text, text),
        data(999, 0, nullptr),
        data(1011, 3, text),
        data(999, static_cast<DWORD>(huge.size() * sizeof(wchar_t)), huge.data()),
    };
    for (COPYDATASTRUCT& one : junk) {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(player, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&one), SMTO_ABORTIFHUNG, 5000,
                              &answer);
    }
    ASSERT_TRUE(m_client.WaitForIdle());
    EXPECT_TRUE(::IsWindow(player));
    EXPECT_TRUE(::IsWindowVisible(player));
    EXPECT_TRUE(GetWindowState(m_main).visible);
    RECT now = {};
    ::GetWindowRect(player, &now);
    EXPECT_TRUE(::EqualRect(&now, &playerRect)) << "the player's window moved";
    EXPECT_EQ(GamePageRequests("gid=7&sid=3"), 1u);
    EXPECT_EQ(PlayerProcessIds(m_client.Id()), std::vector<DWORD>{playerId});
    // The player still takes its commands: a refresh from here loads the game again.
    EXPECT_TRUE(SendCopyData(player, CD_PLAYER_REFRESH, L"1"));
    EXPECT_TRUE(WaitUntil([&] { return GamePageRequests("gid=7&sid=3") == 2; }));

    // A title naming the player's window does reach its tab.
    SendCopyData(m_main, CD_PLAYER_TITLE, HexHandle(player) + L",Dragon-3\u670d");
    const std::vector<COLORREF> titled = bandBefore.PaintedPlayerTab(*skin.skin, L"Dragon-3\u670d", tabs);
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixels(m_main, tabs) == titled; }))
        << "the player's own title did not reach its tab";
}

// Without the player program the client says so in its own skinned box,
// with the client host's home page as its link line (answered "cancel":
// nothing is opened), and starts nothing.
TEST(PlayerProgramMissing, TheClientReportsItInItsOwnBoxAndStartsNothing) {
    ProgramFolder folder;
    ASSERT_TRUE(::DeleteFileW(folder / L"Velstage.exe"));
    ::WritePrivateProfileStringW(L"main", L"num", L"5", folder.ConfigIni());
    ::WritePrivateProfileStringW(L"main", L"CloseType", L"1", folder.ConfigIni());
    Process client = Process::Start(folder / L"Velbox.exe");
    HWND main = WaitForWindow(WithProperty(L"Plaxa", client.Id()));
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return GetWindowState(main).visible; }));
    ASSERT_TRUE(client.WaitForIdle());

    // The second start waits for the client only as long as its sender allows; the box is modal.
    Process second = Process::Start(folder / L"Velbox.exe", L"app ss.7.3");
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        return (box = FindVisibleWindowOfClass(L"#32770", client.Id())) != nullptr;
    })) << "no box";
    // The client's box: 260 x 140, no system text control, drawn on its light body.
    RECT r = {};
    ASSERT_TRUE(WaitUntil([&] {
        ::GetWindowRect(box, &r);
        return r.right - r.left == 260 && r.bottom - r.top == 140 && ScreenShot(r).Pixel(245, 45) == 0xFAFAFA;
    })) << "not the client's own box";
    EXPECT_EQ(::GetDlgItem(box, 0xFFFF), nullptr);
    EXPECT_FALSE(::IsWindowEnabled(main));
    int textPixels = 0, linkPixels = 0;
    // The text and the link line are drawn once the body is.
    WaitUntil([&] {
        textPixels = CountNear(ScreenShot(RECT{r.left + 40, r.top + 50, r.left + 230, r.top + 68}), 0x3A3F36);
        linkPixels = CountNear(ScreenShot(RECT{r.left + 40, r.top + 70, r.left + 230, r.top + 88}), 0x0EAEFE);
        return textPixels > 30 && linkPixels > 30;
    });
    EXPECT_GT(textPixels, 30);
    EXPECT_GT(linkPixels, 30);
    ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(box); }));
    EXPECT_TRUE(second.WaitForExit());
    ASSERT_TRUE(client.WaitForIdle());
    EXPECT_TRUE(PlayerProcessIds(client.Id()).empty());
    EXPECT_TRUE(PlayerWindowsUnder(main).empty());
    EXPECT_TRUE(client.IsRunning());

    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(client.WaitForExit());
}
