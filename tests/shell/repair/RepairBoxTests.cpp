// The repair box on the real main window: opened by the toolbar's repair
// button, driven by a real mouse and keyboard, with a stand-in control
// playing the Flash control so that the worker can be held mid-way.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "shell/common/CopyData.h"
#include "shell/repair/GameRepair.h"
#include "tests/shell/mainwnd/BoxUser.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/shell/repair/RepairTestSupport.h"
#include "tests/support/Harness.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/UrlCacheLock.h"

using namespace harness;
using namespace repair_test;

namespace {

bool Click(HWND box, POINT spot) {
    return Xdotool("mousemove " + ScreenPointText(box, spot.x, spot.y) + " click 1");
}

RECT BoxRect(HWND box, const RECT& client) {
    POINT origin = {0, 0};
    ::ClientToScreen(box, &origin);
    return RECT{origin.x + client.left, origin.y + client.top, origin.x + client.right,
                origin.y + client.bottom};
}

// Spots of the box (340 x 200).
constexpr POINT kClose = {324, 16};
constexpr POINT kRepair = {112, 169};
constexpr POINT kLater = {221, 170};
constexpr POINT kCacheBox = {55, 73};
constexpr POINT kFlashBox = {55, 97};
constexpr POINT kDone = {169, 107};
constexpr POINT kFreeSpot = {300, 60};
constexpr POINT kLink = {210, 124};
constexpr RECT kDoneButton = {125, 95, 214, 120};
constexpr RECT kTrack = {90, 70, 190, 84};

// Pixels of the progress track that have the fill's green rather than the track's grey.
int FilledPixels(HWND box) {
    ScreenShot bar(BoxRect(box, kTrack));
    int green = 0;
    for (int x = 0; x < bar.Width(); ++x) {
        COLORREF c = bar.Pixel(x, 7);
        const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
        if (g > r + 40 && g > b + 20) ++green;
    }
    return green;
}

class RepairBoxTest : public MainWndTest {
protected:
    // The main window on screen, and the stand-in control behind the Flash
    // control's uninstall entry.
    CMainWnd& OpenMain() {
        CMainWnd& main = CreateMain();
        ShowMain();
        m_lock.emplace();
        EXPECT_TRUE(m_lock->Held());
        WriteBytes(m_flash / L"FlashUtil.exe", "MZ");
        EXPECT_TRUE(m_control.Install(m_flash, L"Flash.ocx"));
        EXPECT_TRUE(m_entry.SetDisplayIcon(m_flash / L"FlashUtil.exe"));
        return main;
    }
    void TearDown() override {
        m_control.Release();
        // The worker ends before the folder and the entry go.
        WaitUntil([&] { return m_control.Calls().find("\nregister\n") != std::string::npos || !m_started; },
                  15000);
        MainWndTest::TearDown();
    }

    // Runs the box modally over the main window; returns DoModal's result.
    INT_PTR RunBox(std::function<void(HWND)> script, CGameRepair** seen = nullptr) {
        BoxUser user(340, std::move(script));
        CGameRepair box(*m_main, m_main.get());
        if (seen) *seen = &box;
        INT_PTR result = box.DoModal();
        if (seen) *seen = nullptr;
        EXPECT_TRUE(user.Done());
        EXPECT_FALSE(user.Forced()) << "the box was still open when the hand was done";
        return result;
    }

    // Unticks the cache box (the URL cache of the prefix stays), then repairs.
    void StartOnlyFlash(HWND box) {
        Click(box, kCacheBox);
        Click(box, kRepair);
        m_started = true;
    }

    std::optional<UrlCacheLock> m_lock;
    TestFolder m_flash{L"flashbox"};
    FlashEntry m_entry;
    FakeControl m_control;
    std::atomic<bool> m_started{false};
};

}  // namespace

TEST_F(RepairBoxTest, TheRepairButtonOpensTheBoxCentredInItsIdleFace) {
    CMainWnd& main = OpenMain();
    // The repair button shows while a player's tab is selected.
    HWND player = ::CreateWindowExW(0, L"STATIC", L"player", WS_CHILD, 1, 86, 100, 100, Main(), nullptr,
                                    nullptr, nullptr);
    main.AddTab(L"http://127.0.0.1/game", player, L"game", kTabPlayer, 1, 0);
    main.Invalidate();
    ASSERT_TRUE(WaitUntil([&] { return !IsHiddenRect(main.Buttons().Rect(MainButton::kRepair)); }));
    auto frame = LoadSkin(L"message.png");
    auto check = LoadSkin(L"checkm.png");
    auto yes = LoadSkin(L"btnyes.png");
    ASSERT_NE(yes, nullptr);
    std::atomic<bool> sizeRight{false}, centred{false};
    COLORREF body = 0, top = 0, cacheBox = 0, repairFace = 0;
    int cacheVsFlash = -1, textPixels = 0;
    BoxUser user(340, [&](HWND box) {
        RECT r = {}, m = {};
        ::GetWindowRect(box, &r);
        ::GetWindowRect(Main(), &m);
        sizeRight = r.right - r.left == 340 && r.bottom - r.top == 200;
        centred = std::abs((r.left + r.right) - (m.left + m.right)) <= 2 &&
                  std::abs((r.top + r.bottom) - (m.top + m.bottom)) <= 2;
        WaitUntil([&] { return ScreenShot(r).Pixel(kFreeSpot.x, kFreeSpot.y) == 0xFAFAFA; });
        SaveScreen(L"repair_box_idle.png");
        ScreenShot shot(r);
        body = shot.Pixel(kFreeSpot.x, kFreeSpot.y);
        top = shot.Pixel(170, 10);
        cacheBox = shot.Pixel(51, 69);
        repairFace = shot.Pixel(70, 170);
        cacheVsFlash = CountChangedPixels(ScreenShot(BoxRect(box, {48, 66, 62, 80})),
                                          ScreenShot(BoxRect(box, {48, 90, 62, 104})));
        textPixels = CountPixelsNear(ScreenShot(BoxRect(box, {40, 44, 300, 60})), 0x3A3F36, 60);
        // The later button takes the hover, then closes.
        Click(box, kLater);
    });
    ASSERT_TRUE(Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kRepair)) + " click 1"));
    ASSERT_TRUE(WaitUntil([&] { return user.Done() && FindBox() == nullptr; }, 30000));
    EXPECT_FALSE(user.Forced());
    EXPECT_TRUE(sizeRight);
    EXPECT_TRUE(centred);
    EXPECT_EQ(body, 0xFAFAFAu);
    EXPECT_LE(ColourDistance(top, SkinPixel(frame.get(), 10, 10)), 2);
    // Both choices start checked: frame 2 of checkm.png (its fill, away from the tick).
    EXPECT_LE(ColourDistance(cacheBox, SkinPixel(check.get(), 2 * 14 + 3, 3)), 8);
    EXPECT_EQ(cacheVsFlash, 0);
    EXPECT_GT(textPixels, 20);
    EXPECT_LE(ColourDistance(repairFace, SkinPixel(yes.get(), 2, 13)), 8);
    EXPECT_TRUE(::IsWindowEnabled(Main()));
    EXPECT_EQ(m_control.Calls(), "");
}

namespace {

// Copy-data commands that reached the stand-in player window.
std::vector<ULONG_PTR> g_playerCommands;

LRESULT CALLBACK CommandRecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        g_playerCommands.push_back(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData);
        return TRUE;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// Opened from the toolbar over a player's tab: the box's region is its own
// 340 x 200 with rounded corners (the window below shows at each corner
// pixel, the box along its edges), "稍后修复" reloads nothing, and the done
// button reloads the current tab.
TEST_F(RepairBoxTest, ItsCornersAreRoundAndTheDoneButtonReloadsTheCurrentTab) {
    CMainWnd& main = OpenMain();
    WNDCLASSW cls = {};
    cls.lpfnWndProc = &CommandRecordingProc;
    cls.hInstance = ::GetModuleHandleW(nullptr);
    cls.lpszClassName = L"VelRepairTestPlayer";
    ::RegisterClassW(&cls);
    HWND player = ::CreateWindowExW(0, cls.lpszClassName, L"player", WS_CHILD, 1, 86, 100, 100, Main(),
                                    nullptr, nullptr, nullptr);
    main.AddTab(L"http://127.0.0.1/game", player, L"game", kTabPlayer, 1, 0);
    main.Invalidate();
    ASSERT_TRUE(WaitUntil([&] { return !IsHiddenRect(main.Buttons().Rect(MainButton::kRepair)); }));
    ASSERT_TRUE(::IsWindowVisible(player));
    g_playerCommands.clear();
    auto yes = LoadSkin(L"btnyes.png");
    ASSERT_NE(yes, nullptr);
    const ScreenShot under;  // the screen before the box: what its cut corners show

    // Region and corners, then "稍后修复".
    RECT regionBox = {};
    const POINT corners[] = {{0, 0}, {339, 0}, {0, 199}, {339, 199}};
    const POINT edges[] = {{339, 100}, {170, 199}, {0, 100}, {170, 0}};
    std::vector<std::pair<COLORREF, COLORREF>> atCorners, atEdges;  // (the box, below it)
    std::optional<BoxUser> later;
    later.emplace(340, [&](HWND box) {
        HRGN region = ::CreateRectRgn(0, 0, 0, 0);
        if (::GetWindowRgn(box, region) != ERROR) ::GetRgnBox(region, &regionBox);
        ::DeleteObject(region);
        RECT r = {};
        ::GetWindowRect(box, &r);
        WaitUntil([&] { return ScreenShot(r).Pixel(kFreeSpot.x, kFreeSpot.y) == 0xFAFAFA; });
        const ScreenShot shot(r);
        for (const POINT& p : corners)
            atCorners.push_back({shot.Pixel(p.x, p.y), under.Pixel(r.left + p.x, r.top + p.y)});
        for (const POINT& p : edges)
            atEdges.push_back({shot.Pixel(p.x, p.y), under.Pixel(r.left + p.x, r.top + p.y)});
        Click(box, kLater);
    });
    ASSERT_TRUE(Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kRepair)) + " click 1"));
    ASSERT_TRUE(WaitUntil([&] { return later->Done() && FindBox() == nullptr; }, 30000));
    later.reset();
    EXPECT_EQ(regionBox.left, 0);
    EXPECT_EQ(regionBox.top, 0);
    EXPECT_EQ(regionBox.right, 340);
    EXPECT_EQ(regionBox.bottom, 200);
    ASSERT_EQ(atCorners.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(atCorners[i].first, atCorners[i].second) << "the box covers its corner pixel";
        EXPECT_NE(atEdges[i].first, atEdges[i].second) << "the box stops short of its edge";
    }
    // The box ran inside the click's handling, which is over: a reload would have reached the player.
    EXPECT_TRUE(g_playerCommands.empty()) << "reloaded after 稍后修复";

    // Repair, then the done button: DoModal gives IDOK and the tab reloads.
    BoxUser done(340, [&](HWND box) {
        StartOnlyFlash(box);
        WaitUntil([&] {
            return ColourDistance(ScreenShot(BoxRect(box, kDoneButton)).Pixel(2, 13),
                                  SkinPixel(yes.get(), 2, 13)) <= 8;
        });
        Click(box, kDone);
    });
    ASSERT_TRUE(Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kRepair)) + " click 1"));
    EXPECT_TRUE(WaitUntil([&] { return done.Done() && !g_playerCommands.empty(); }, 30000));
    EXPECT_FALSE(done.Forced());
    ASSERT_EQ(g_playerCommands.size(), 1u);
    EXPECT_EQ(g_playerCommands[0], CD_PLAYER_REFRESH);
    ::DestroyWindow(player);
}

TEST_F(RepairBoxTest, TheBoxesToggleAndEveryOtherWayOutCancels) {
    OpenMain();
    CGameRepair* seen = nullptr;
    int cacheAfterOne = -1, cacheAfterTwo = -1, flashAfterOne = -1;
    EXPECT_EQ(RunBox(
                  [&](HWND box) {
                      Click(box, kCacheBox);
                      WaitUntil([&] { return seen && !IsRepairChecked(seen->CacheBoxState()); }, 3000);
                      cacheAfterOne = seen->CacheBoxState();
                      Click(box, kFlashBox);
                      WaitUntil([&] { return seen && !IsRepairChecked(seen->FlashBoxState()); }, 3000);
                      flashAfterOne = seen->FlashBoxState();
                      Click(box, kCacheBox);
                      WaitUntil([&] { return seen && IsRepairChecked(seen->CacheBoxState()); }, 3000);
                      cacheAfterTwo = seen->CacheBoxState();
                      // The link opens the download page and leaves the box open.
                      Click(box, kLink);
                      Click(box, kClose);
                  },
                  &seen),
              IDCANCEL);
    EXPECT_FALSE(IsRepairChecked(cacheAfterOne));
    EXPECT_FALSE(IsRepairChecked(flashAfterOne));
    EXPECT_TRUE(IsRepairChecked(cacheAfterTwo));
    ASSERT_EQ(g_shellOpens.size(), 1u);
    EXPECT_EQ(g_shellOpens[0].file, FlashDownloadPage());
    EXPECT_EQ(g_shellOpens[0].file.Find(L"https://"), 0);
    EXPECT_EQ(g_shellOpens[0].show, SW_SHOW);

    const std::string keyboard = KeyboardToMain();
    EXPECT_EQ(RunBox([&](HWND) { Xdotool(keyboard + "key Escape"); }), IDCANCEL);
    EXPECT_EQ(RunBox([&](HWND box) { Click(box, kLater); }), IDCANCEL);
    EXPECT_EQ(m_control.Calls(), "");
}

TEST_F(RepairBoxTest, RepairRunsBehindAGrowingBarAndTheDoneButtonGivesOk) {
    OpenMain();
    m_control.Hold();
    CGameRepair* seen = nullptr;
    int fillEarly = -1, fillLater = -1;
    bool runningSeen = false, doneSeen = false, cacheToggledWhileRunning = false;
    std::string callsWhileHeld;
    COLORREF doneFace = 0, besideDone = 0;
    auto yes = LoadSkin(L"btnyes.png");
    EXPECT_EQ(RunBox(
                  [&](HWND box) {
                      StartOnlyFlash(box);
                      WaitUntil([&] { return m_control.Calls() == "unregister\nregister-held\n"; });
                      runningSeen = WaitUntil([&] { return seen && seen->View() == RepairView::kRunning; });
                      WaitUntil([&] { return FilledPixels(box) > 0; });
                      fillEarly = FilledPixels(box);
                      WaitUntil([&] { return FilledPixels(box) > fillEarly; }, 5000);
                      fillLater = FilledPixels(box);
                      SaveScreen(L"repair_box_running.png");
                      // The hidden choices still toggle; the running work keeps its plan.
                      Click(box, kCacheBox);
                      cacheToggledWhileRunning =
                          WaitUntil([&] { return seen && IsRepairChecked(seen->CacheBoxState()); }, 3000);
                      // A second click where the button was starts no second worker.
                      Click(box, kRepair);
                      Xdotool("mousemove " + ScreenPointText(box, kFreeSpot.x, kFreeSpot.y));
                      callsWhileHeld = m_control.Calls();
                      m_control.Release();
                      doneSeen = WaitUntil([&] { return seen && seen->View() == RepairView::kDone; });
                      WaitUntil([&] {
                          return ColourDistance(ScreenShot(BoxRect(box, kDoneButton)).Pixel(2, 13),
                                                SkinPixel(yes.get(), 2, 13)) <= 8;
                      });
                      SaveScreen(L"repair_box_done.png");
                      doneFace = ScreenShot(BoxRect(box, kDoneButton)).Pixel(2, 13);
                      besideDone = ScreenShot(BoxRect(box, {115, 100, 120, 105})).Pixel(2, 2);
                      Click(box, kDone);
                  },
                  &seen),
              IDOK);
    EXPECT_TRUE(runningSeen);
    EXPECT_GT(fillEarly, 0);
    EXPECT_GT(fillLater, fillEarly);
    EXPECT_LE(fillLater, 100);  // never past the track
    EXPECT_EQ(callsWhileHeld, "unregister\nregister-held\n");
    EXPECT_TRUE(cacheToggledWhileRunning);
    EXPECT_TRUE(doneSeen);
    EXPECT_LE(ColourDistance(doneFace, SkinPixel(yes.get(), 2, 13)), 8);
    EXPECT_EQ(besideDone, 0xFAFAFAu);
    EXPECT_EQ(m_control.Calls(), "unregister\nregister-held\nregister\n");
}

TEST_F(RepairBoxTest, ClosedWhileTheWorkerIsHeldThenReleased) {
    OpenMain();
    m_control.Hold();
    EXPECT_EQ(RunBox([&](HWND box) {
                  StartOnlyFlash(box);
                  WaitUntil([&] { return m_control.Calls() == "unregister\nregister-held\n"; });
                  // The later button is not drawn now, but its place still closes.
                  Click(box, kLater);
              }),
              IDCANCEL);
    // The box is gone; the worker ends afterwards without it.
    m_control.Release();
    EXPECT_TRUE(WaitUntil([&] { return m_control.Calls() == "unregister\nregister-held\nregister\n"; }));
    // The client goes on: another box opens and closes.
    EXPECT_EQ(RunBox([&](HWND box) { Click(box, kClose); }), IDCANCEL);
    EXPECT_TRUE(::IsWindow(Main()));
}

TEST_F(RepairBoxTest, ARefusedRegistrationShowsInTheDoneFace) {
    OpenMain();
    CGameRepair* seen = nullptr;
    auto yes = LoadSkin(L"btnyes.png");
    ASSERT_NE(yes, nullptr);
    auto doneShot = [&](bool failing) {
        std::unique_ptr<ScreenShot> shot;
        bool failedSeen = false;
        m_control.SetFailing(failing);
        ::DeleteFileW(m_control.path + L".calls");
        RunBox(
            [&](HWND box) {
                StartOnlyFlash(box);
                WaitUntil([&] { return seen && seen->View() == RepairView::kDone; });
                failedSeen = seen && seen->FlashFailed();
                // The face after the next tick has drawn it.
                WaitUntil([&] { return seen && seen->Progress() == kRepairProgressDone; }, 5000);
                Xdotool("mousemove " + ScreenPointText(box, kFreeSpot.x, kFreeSpot.y));
                WaitUntil([&] { return FindBox() == box; });
                shot = std::make_unique<ScreenShot>(
                    WaitForScreen(BoxRect(box, kDoneButton), [&](const ScreenShot& face) {
                        return ColourDistance(face.Pixel(2, 13), SkinPixel(yes.get(), 2, 13)) <= 8;
                    }));
                Click(box, kDone);
            },
            &seen);
        EXPECT_EQ(failedSeen, failing);
        return shot;
    };
    auto fine = doneShot(false);
    auto failed = doneShot(true);
    ASSERT_TRUE(fine && failed);
    // "清理完成" and "部分修复失败" differ on the button.
    EXPECT_GT(CountChangedPixels(*fine, *failed), 20);
    m_control.SetFailing(false);
}
