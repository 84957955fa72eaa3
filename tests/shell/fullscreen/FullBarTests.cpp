// The full-screen bar on the real main window: the toolbar's button gives
// one layered topmost bar at the top centre drawn from "fullbk.png"; a
// click on it, Esc and F11 leave full screen; a press and a release that do
// not both fall on it do not; hovering holds it in, leaving starts a new
// wait, the mouse at the top edge brings it back; without its picture
// nothing breaks. Slide ticks are sent as WM_TIMER, and one run waits for
// the real timers.

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/WinApp.h"
#include "shell/fullscreen/FullDlg.h"
#include "shell/host/MainTimers.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/Harness.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/WindowTestEnvironment.h"

using namespace harness;

namespace {

const wchar_t kGameUrl[] = L"http://www.velgame.cn/?m=game&gid=3&KVT=1";
constexpr int kBarW = 193;

constexpr int kBarH = 55;

class FullBarTest : public MainWndTest {
protected:
    void TearDown() override {
        if (m_pictureMoved) ::MoveFileW(PicturePath() + L".away", PicturePath());
        MainWndTest::TearDown();
    }

    static CString PicturePath() { return ProgramDir() + L"skins\\web\\" + kFullBarPicture; }

    // The main window on screen with a game tab in front: the toolbar then
    // shows the full-screen button.
    CMainWnd& ShowMainWithGame() {
        CMainWnd& main = CreateMain();
        HWND player = ::CreateWindowExW(0, L"STATIC", L"player", WS_CHILD, 1, 86, 100, 100, Main(), nullptr,
                                        nullptr, nullptr);
        main.AddTab(kGameUrl, player, L"game", kTabPlayer, 1, 0);
        ShowMain();
        return main;
    }

    // A real click on the toolbar's full-screen button; the bar it made.
    CFullDlg* ClickFullScreenButton(CMainWnd& main) {
        const RECT button = main.Buttons().Rect(MainButton::kFullScreen);
        EXPECT_FALSE(IsHiddenRect(button));
        // From elsewhere: the button lights up on the way, as under a hand.
        ParkPointer();
        Xdotool("mousemove " + Centre(button) + " click 1");
        EXPECT_TRUE(
            WaitUntil([&] { return main.FullScreen().IsOn() && main.FullScreen().Bar() != nullptr; }));
        return main.FullScreen().Bar();
    }

    static RECT Rect(HWND window) {
        RECT rect = {};
        ::GetWindowRect(window, &rect);
        return rect;
    }
    static std::string CentreOf(HWND window) {
        const RECT r = Rect(window);
        return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
    }
    static std::string KeyboardTo(HWND window) {
        auto xid = reinterpret_cast<ULONG_PTR>(::GetPropW(window, L"__wine_x11_whole_window"));
        return "windowfocus " + std::to_string(xid) + " ";
    }
    // The bar windows owned by the main window (dialogs of this thread).
    std::vector<HWND> BarWindows() const {
        std::vector<HWND> found;
        for (HWND window : TopLevelWindows(::GetCurrentProcessId())) {
            if (::GetWindow(window, GW_OWNER) != Main()) continue;
            if (GetWindowState(window).className == L"#32770") found.push_back(window);
        }
        return found;
    }
    static MSG KeyDown(HWND window, WPARAM key) {
        MSG msg = {};
        msg.hwnd = window;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        msg.lParam = 1;
        return msg;
    }
    void Tick(UINT_PTR id) const { ::SendMessageW(Main(), WM_TIMER, id, 0); }
    // Whether a timer of the main window was armed (killing it says so).
    bool Armed(UINT_PTR id) const { return ::KillTimer(Main(), id) != FALSE; }

    bool m_pictureMoved = false;
};

}  // namespace

TEST_F(FullBarTest, ToolbarButtonGivesOneLayeredTopmostBarDrawnFromItsPicture) {
    CMainWnd& main = ShowMainWithGame();
    CFullDlg* bar = ClickFullScreenButton(main);
    ASSERT_NE(bar, nullptr);
    HWND barWindow = bar->GetSafeHwnd();
    const int screenW = ::GetSystemMetrics(SM_CXSCREEN);
    const RECT at = Rect(barWindow);
    EXPECT_EQ(at.left, (screenW - kBarW) / 2);
    EXPECT_EQ(at.top, 25);
    EXPECT_EQ(at.right - at.left, kBarW);
    EXPECT_EQ(at.bottom - at.top, kBarH);
    const WindowState state = GetWindowState(barWindow);
    EXPECT_TRUE(state.visible);
    EXPECT_TRUE(state.exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(state.exStyle & WS_EX_LAYERED);
    EXPECT_EQ(::GetWindow(barWindow, GW_OWNER), Main());
    EXPECT_TRUE(bar->HasBackground());
    EXPECT_TRUE(Armed(IDT_FULLBAR_HIDE));

    // Without a compositor only the picture's opaque pixels are what they
    // are on screen: every one of them.
    auto picture = LoadSkin(kFullBarPicture);
    ASSERT_NE(picture, nullptr);
    ExpectOnScreen([&] {
        int opaque = 0, matching = 0;
        const ScreenShot shot(at);
        for (int y = 0; y < kBarH; ++y) {
            for (int x = 0; x < kBarW; ++x) {
                Gdiplus::Color colour;
                picture->GetPixel(x, y, &colour);
                if (colour.GetA() != 255) continue;
                ++opaque;
                if (ColourDistance(shot.Pixel(x, y), colour.GetValue() & 0xFFFFFF) <= 2) ++matching;
            }
        }
        EXPECT_GT(opaque, kBarW * kBarH / 2);
        EXPECT_EQ(matching, opaque);
    });
    SaveScreen(L"fullbar.png");

    // Entering again leaves one bar: a second press, and an entry that
    // finds the old bar still there.
    main.EnterFullScreen();
    EXPECT_EQ(BarWindows().size(), 1u);
    main.FullScreen().SetOn(false);
    main.EnterFullScreen();
    EXPECT_EQ(BarWindows().size(), 1u);
    EXPECT_FALSE(::IsWindow(barWindow));
    main.LeaveFullScreen();
    EXPECT_TRUE(BarWindows().empty());
    EXPECT_EQ(main.FullScreen().Bar(), nullptr);
}

TEST_F(FullBarTest, RealClickOnTheBarLeavesFullScreen) {
    CMainWnd& main = ShowMainWithGame();
    const RECT before = WindowRect();
    CFullDlg* bar = ClickFullScreenButton(main);
    ASSERT_NE(bar, nullptr);
    HWND barWindow = bar->GetSafeHwnd();
    Xdotool("mousemove " + CentreOf(barWindow));
    ASSERT_TRUE(WaitUntil([&] { return main.FullScreen().BarHovered(); }));
    Xdotool("click 1");
    ASSERT_TRUE(WaitUntil([&] { return !main.FullScreen().IsOn(); }));
    EXPECT_FALSE(::IsWindow(barWindow));
    EXPECT_EQ(main.FullScreen().Bar(), nullptr);
    const RECT after = WindowRect();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(FullBarTest, PressAndReleaseThatDoNotBothFallOnTheBarStayInFullScreen) {
    CMainWnd& main = ShowMainWithGame();
    CFullDlg* bar = ClickFullScreenButton(main);
    ASSERT_NE(bar, nullptr);
    HWND barWindow = bar->GetSafeHwnd();

    // Pressed on the bar, carried off it and released elsewhere.
    Xdotool("mousemove " + CentreOf(barWindow));
    ASSERT_TRUE(WaitUntil([&] { return bar->IsHovered(); }));
    Xdotool("mousedown 1");
    const bool pressed = WaitUntil([&] { return bar->IsPressed(); });
    Xdotool("mousemove 400 400");
    const bool left = WaitUntil([&] { return !bar->IsHovered(); });
    Xdotool("mouseup 1");
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(left);
    EXPECT_FALSE(bar->IsPressed());

    // Then pressed elsewhere and released on the bar. Under X the held
    // button keeps the mouse with the window it went down on, so the
    // release Windows hands to the window under the mouse is given here.
    Xdotool("click 1");
    ::SendMessageW(barWindow, WM_MOUSEMOVE, 0, MAKELPARAM(90, 20));
    ::SendMessageW(barWindow, WM_LBUTTONUP, 0, MAKELPARAM(90, 20));
    EXPECT_FALSE(Armed(IDT_LEAVE_FULLSCREEN));
    EXPECT_TRUE(main.FullScreen().IsOn());
    EXPECT_EQ(main.FullScreen().Bar(), bar);

    // A release without any press on the bar does nothing either; a press
    // and a release on it still ask to leave.
    ::SendMessageW(barWindow, WM_LBUTTONUP, 0, MAKELPARAM(90, 20));
    EXPECT_FALSE(Armed(IDT_LEAVE_FULLSCREEN));
    ::SendMessageW(barWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(90, 20));
    ::SendMessageW(barWindow, WM_LBUTTONUP, 0, MAKELPARAM(90, 20));
    EXPECT_TRUE(Armed(IDT_LEAVE_FULLSCREEN));
    ParkPointer();
}

TEST_F(FullBarTest, EscAndF11OnTheBarLeaveAtOnceAndTheClientGoesOn) {
    CMainWnd& main = ShowMainWithGame();
    CFullDlg* bar = ClickFullScreenButton(main);
    ASSERT_NE(bar, nullptr);
    HWND barWindow = bar->GetSafeHwnd();

    // Esc, typed with the bar holding the keyboard.
    ::SetForegroundWindow(barWindow);
    ::SetFocus(barWindow);
    ASSERT_TRUE(Xdotool(KeyboardTo(barWindow) + "key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return !main.FullScreen().IsOn(); }));
    EXPECT_FALSE(::IsWindow(barWindow));
    EXPECT_FALSE(Armed(IDT_LEAVE_FULLSCREEN)) << "left through the timer, not at once";

    // F11 through the program's own pump: full screen is over when the
    // pre-translate walk returns, and the walk touched no deleted bar.
    main.EnterFullScreen();
    bar = main.FullScreen().Bar();
    ASSERT_NE(bar, nullptr);
    barWindow = bar->GetSafeHwnd();
    MSG key = KeyDown(barWindow, VK_F11);
    EXPECT_TRUE(TestApp().PreTranslateMessage(&key));
    EXPECT_FALSE(main.FullScreen().IsOn());
    EXPECT_FALSE(::IsWindow(barWindow));
    EXPECT_EQ(main.FullScreen().Bar(), nullptr);

    // The client keeps working: full screen again with a new bar, and out.
    main.EnterFullScreen();
    bar = main.FullScreen().Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->HasBackground());
    MSG esc = KeyDown(bar->GetSafeHwnd(), VK_ESCAPE);
    EXPECT_TRUE(TestApp().PreTranslateMessage(&esc));
    EXPECT_FALSE(main.FullScreen().IsOn());
    EXPECT_TRUE(main.IsWindowVisible());
}

TEST_F(FullBarTest, HoverHoldsTheBarLeavingWaitsAgainAndTheTopEdgeBringsItBack) {
    CMainWnd& main = ShowMainWithGame();
    CFullDlg* bar = ClickFullScreenButton(main);
    ASSERT_NE(bar, nullptr);
    HWND barWindow = bar->GetSafeHwnd();
    const int left = (::GetSystemMetrics(SM_CXSCREEN) - kBarW) / 2;
    ASSERT_TRUE(Armed(IDT_FULLBAR_HIDE));

    // The mouse on the bar: the wait's end slides nothing.
    Xdotool("mousemove " + CentreOf(barWindow));
    ASSERT_TRUE(WaitUntil([&] { return main.FullScreen().BarHovered(); }));
    Tick(IDT_FULLBAR_HIDE);
    EXPECT_FALSE(Armed(IDT_FULLBAR_SLIDE_OUT));
    EXPECT_EQ(main.FullScreen().BarPos(), kBarH);

    // Leaving it starts a new wait, after which it slides out.
    ParkPointer();
    ASSERT_TRUE(WaitUntil([&] { return !main.FullScreen().BarHovered(); }));
    EXPECT_TRUE(Armed(IDT_FULLBAR_HIDE));
    Tick(IDT_FULLBAR_HIDE);
    EXPECT_TRUE(Armed(IDT_FULLBAR_SLIDE_OUT));
    const int outSteps[] = {45, 35, 25, 15, 5};
    for (int pos : outSteps) {
        Tick(IDT_FULLBAR_SLIDE_OUT);
        EXPECT_EQ(main.FullScreen().BarPos(), pos);
        EXPECT_EQ(Rect(barWindow).top, pos - kBarH);
        EXPECT_EQ(Rect(barWindow).left, left);
    }
    Tick(IDT_FULLBAR_SLIDE_OUT);
    EXPECT_EQ(main.FullScreen().BarPos(), -5);
    EXPECT_FALSE(::IsWindowVisible(barWindow));

    // The mouse at the top edge of the screen brings it back.
    Xdotool("mousemove 300 40 mousemove 300 0");
    ASSERT_TRUE(WaitUntil([&] { return Armed(IDT_FULLBAR_SLIDE_IN); }));
    const int inSteps[] = {5, 15, 25, 35, 45, 55};
    for (int pos : inSteps) {
        Tick(IDT_FULLBAR_SLIDE_IN);
        EXPECT_TRUE(::IsWindowVisible(barWindow));
        EXPECT_EQ(main.FullScreen().BarPos(), pos);
        EXPECT_EQ(Rect(barWindow).top, pos - kBarH);
    }
    // At the limit: the slide ends and a new wait begins.
    Tick(IDT_FULLBAR_SLIDE_IN);
    EXPECT_EQ(Rect(barWindow).top, 0);
    EXPECT_TRUE(Armed(IDT_FULLBAR_HIDE));
    ParkPointer();
}

TEST_F(FullBarTest, RealTimersSlideTheBarOutAndTheTopEdgeBackIn) {
    CMainWnd& main = ShowMainWithGame();
    ParkPointer();
    CFullDlg* bar = ClickFullScreenButton(main);
    ASSERT_NE(bar, nullptr);
    HWND barWindow = bar->GetSafeHwnd();
    ParkPointer();
    // Five seconds and six steps of 80 ms.
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(barWindow); }, 15000));
    EXPECT_EQ(main.FullScreen().BarPos(), -5);
    Xdotool("mousemove 300 40 mousemove 300 0");
    ASSERT_TRUE(WaitUntil([&] { return main.FullScreen().BarPos() == kBarH; }, 5000));
    EXPECT_TRUE(::IsWindowVisible(barWindow));
    EXPECT_EQ(Rect(barWindow).top, 0);
    ParkPointer();
}

TEST_F(FullBarTest, WithoutItsPictureTheBarIsEmptyAndEscInTheMainWindowStillLeaves) {
    ASSERT_TRUE(::MoveFileW(PicturePath(), PicturePath() + L".away"));
    m_pictureMoved = true;
    CMainWnd& main = ShowMainWithGame();
    CFullDlg* bar = ClickFullScreenButton(main);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->HasBackground());
    EXPECT_TRUE(GetWindowState(bar->GetSafeHwnd()).exStyle & WS_EX_LAYERED);
    ::SetForegroundWindow(Main());
    ::SetFocus(Main());
    ASSERT_TRUE(Xdotool(KeyboardToMain() + "key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return !main.FullScreen().IsOn(); }));
    EXPECT_EQ(main.FullScreen().Bar(), nullptr);
}

// The usual way back: the pointer comes to rest at the top centre, the
// bar slides in under it and is hovered on the way. The slide's end keeps
// that hover: the bar stays while the pointer rests, however long, and
// slides out only after the pointer has left it.
TEST_F(FullBarTest, TheBarCalledBackUnderARestingPointerStaysUntilThePointerLeaves) {
    CMainWnd& main = ShowMainWithGame();
    CFullDlg* bar = ClickFullScreenButton(main);
    ASSERT_NE(bar, nullptr);
    HWND barWindow = bar->GetSafeHwnd();
    ParkPointer();
    ASSERT_TRUE(WaitUntil([&] { return !main.FullScreen().BarHovered(); }));
    Tick(IDT_FULLBAR_HIDE);
    for (int step = 0; step < 6; ++step) Tick(IDT_FULLBAR_SLIDE_OUT);
    ASSERT_FALSE(::IsWindowVisible(barWindow));

    // At rest at the top centre, where the bar comes in; the real slide timer.
    const std::string centreX = std::to_string(::GetSystemMetrics(SM_CXSCREEN) / 2);
    Xdotool("mousemove " + centreX + " 40 mousemove " + centreX + " 0");
    // The slide's end starts a new wait (taken here, and ticked by hand).
    ASSERT_TRUE(WaitUntil([&] { return Armed(IDT_FULLBAR_HIDE); }));
    EXPECT_EQ(main.FullScreen().BarPos(), kBarH);
    EXPECT_TRUE(::IsWindowVisible(barWindow));
    ASSERT_TRUE(WaitUntil([&] { return main.FullScreen().BarHovered(); }))
        << "the bar under the resting pointer does not count as hovered";
    EXPECT_TRUE(bar->IsHovered());

    // Waits end while the pointer rests: the bar stays.
    for (int wait = 0; wait < 2; ++wait) {
        Tick(IDT_FULLBAR_HIDE);
        EXPECT_FALSE(Armed(IDT_FULLBAR_SLIDE_OUT));
        EXPECT_EQ(main.FullScreen().BarPos(), kBarH);
        EXPECT_TRUE(::IsWindowVisible(barWindow));
    }

    // The pointer leaves: a new wait, and then the bar slides out.
    ParkPointer();
    ASSERT_TRUE(WaitUntil([&] { return !main.FullScreen().BarHovered(); }));
    EXPECT_TRUE(Armed(IDT_FULLBAR_HIDE));
    Tick(IDT_FULLBAR_HIDE);
    EXPECT_TRUE(Armed(IDT_FULLBAR_SLIDE_OUT));
    for (int step = 0; step < 6; ++step) Tick(IDT_FULLBAR_SLIDE_OUT);
    EXPECT_FALSE(::IsWindowVisible(barWindow));
    EXPECT_TRUE(main.FullScreen().IsOn());
}

namespace {

// Enter's key-ups this thread has taken from its queue: by then the key's
// press has gone through the application's pre-translate walk.
std::atomic<int> g_returnUps{0};
LRESULT CALLBACK CountReturnUps(int code, WPARAM removed, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && removed == PM_REMOVE && msg->message == WM_KEYUP && msg->wParam == VK_RETURN)
        ++g_returnUps;
    return ::CallNextHookEx(nullptr, code, removed, lParam);
}

}  // namespace

// Shown, the bar is the active window and holds the keyboard: Enter there
// is no OK that hides it while full screen goes on.
TEST_F(FullBarTest, EnterOnTheBarLeavesItInPlace) {
    CMainWnd& main = ShowMainWithGame();
    CFullDlg* bar = ClickFullScreenButton(main);
    ASSERT_NE(bar, nullptr);
    HWND barWindow = bar->GetSafeHwnd();
    ParkPointer();
    ::SetForegroundWindow(barWindow);
    ::SetFocus(barWindow);
    g_returnUps = 0;
    HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, &CountReturnUps, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const bool typed = Xdotool(KeyboardTo(barWindow) + "key Return");
    const bool arrived = WaitUntil([] { return g_returnUps > 0; });
    ::UnhookWindowsHookEx(hook);
    ASSERT_TRUE(typed);
    ASSERT_TRUE(arrived) << "Enter never reached this thread";
    EXPECT_TRUE(::IsWindowVisible(barWindow));
    EXPECT_TRUE(main.FullScreen().IsOn());
    EXPECT_EQ(main.FullScreen().Bar(), bar);
    EXPECT_EQ(main.FullScreen().BarPos(), kBarH);

    // The keyboard was the bar's: Esc there still leaves at once.
    ASSERT_TRUE(Xdotool(KeyboardTo(barWindow) + "key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return !main.FullScreen().IsOn(); }));
    EXPECT_FALSE(::IsWindow(barWindow));
}
