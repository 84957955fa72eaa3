// The main window with tabs in its strip (set through the tab strip, as
// the tab actions would): their windows at destroy and on resize, the tab
// texts, the mute button, and full-screen mode's painting and mouse.

#include <vector>

#include "framework/skin/GdiPlusImage.h"
#include "shell/common/FileUtils.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/ScreenWait.h"

using namespace harness;

namespace {

// Windows that stand in for the tabs' content (web tab dialogs, player
// windows) and note every WM_CLOSE they get, in order.
std::vector<HWND> g_closed;

LRESULT CALLBACK TabWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CLOSE) g_closed.push_back(hwnd);
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

const wchar_t* TabWindowClass() {
    static const wchar_t kName[] = L"VelTestTabWindow";
    static bool registered = [] {
        WNDCLASSW cls = {};
        cls.lpfnWndProc = &TabWindowProc;
        cls.hInstance = ::GetModuleHandleW(nullptr);
        cls.lpszClassName = kName;
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        return ::RegisterClassW(&cls) != 0;
    }();
    return registered ? kName : nullptr;
}

// A child of the main window, as the tabs' windows are.
HWND MakeTabWindow(HWND main) {
    return ::CreateWindowExW(0, TabWindowClass(), L"", WS_CHILD, 0, 0, 50, 50, main, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

stTabItem Tab(int x, int kind, const wchar_t* title, int selected, HWND child = nullptr) {
    stTabItem tab;
    tab.x = x;
    tab.width = 109;
    tab.kind = kind;
    tab.title = title;
    tab.selected = selected;
    tab.child = child;
    return tab;
}

// A window's rectangle in its parent's client coordinates.
RECT InParent(HWND child) {
    RECT rect = {};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

::testing::AssertionResult IsAt(HWND child, int x, int y, int width, int height) {
    RECT r = InParent(child);
    if (r.left == x && r.top == y && r.right - r.left == width && r.bottom - r.top == height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << r.left << ", " << r.top << ") " << r.right - r.left << " x " << r.bottom - r.top
           << ", expected (" << x << ", " << y << ") " << width << " x " << height;
}

bool SameRect(const RECT& a, const RECT& b) {
    return ::EqualRect(&a, &b) != FALSE;
}

// Every pixel of a shot within a small distance of its first one.
bool IsUniform(const ScreenShot& shot) {
    return CountPixelsNear(shot, shot.Pixel(0, 0), 4) == shot.Width() * shot.Height();
}

}  // namespace

TEST_F(MainWndTest, DestroyClosesEveryTabsWindowInStripOrder) {
    CMainWnd& main = CreateMain();
    g_closed.clear();
    HWND page = MakeTabWindow(Main());
    HWND player = MakeTabWindow(Main());
    // A window that is not the main window's child goes only when it is
    // told to close.
    HWND separate = ::CreateWindowExW(0, TabWindowClass(), L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                      ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(page && player && separate);
    main.TabStrip().SetTabs({Tab(109, kTabWebPage, L"centre", 1, page),
                             Tab(219, kTabPlayer, L"game", 0, player), Tab(329, kTabWebPage, L"", 0, nullptr),
                             Tab(439, kTabWebPage, L"x", 0, separate)});

    main.DestroyWindow();
    EXPECT_EQ(g_closed, (std::vector<HWND>{page, player, separate}));
    EXPECT_FALSE(::IsWindow(separate));
    EXPECT_TRUE(main.TabStrip().Tabs().empty());
}

TEST_F(MainWndTest, ResizingPlacesTheTabWindowsBesideTheGamesPanelAndInFullScreen) {
    CMainWnd& main = CreateMain();
    ShowMain();
    HWND beside = MakeTabWindow(Main());
    HWND plain = MakeTabWindow(Main());
    ASSERT_TRUE(beside && plain);
    stTabItem centre = Tab(109, kTabWebPage, L"centre", 1, beside);
    centre.leftPanel = 1;
    main.TabStrip().SetTabs({centre, Tab(219, kTabPlayer, L"game", 0, plain)});

    main.SetWindowPos(nullptr, 0, 0, 1100, 760, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(main.Width(), 1100);
    // Below the toolbar, above the bottom band, inside the side lines; the
    // games panel takes the first 230 pixels beside its tab.
    EXPECT_TRUE(IsAt(beside, 231, 86, 1100 - 231 - 2, 760 - 113));
    EXPECT_TRUE(IsAt(plain, 1, 86, 1100 - 3, 760 - 113));

    // Full screen: only a two-pixel margin at the top.
    main.FullScreen().SetOn(true);
    main.SetWindowPos(nullptr, 0, 0, 1280, 800, SWP_NOZORDER);
    EXPECT_TRUE(IsAt(beside, 231, 2, 1280 - 231 - 2, 800 - 2));
    EXPECT_TRUE(IsAt(plain, 1, 2, 1280 - 3, 800 - 2));

    main.FullScreen().SetOn(false);
    main.SetWindowPos(nullptr, 100, 40, 1030, 720, SWP_NOZORDER);
    EXPECT_TRUE(IsAt(plain, 1, 86, 1030 - 3, 720 - 113));
    EXPECT_TRUE(IsAt(beside, 231, 86, 1030 - 233, 720 - 113));
}

TEST_F(MainWndTest, FullScreenDrawsNeitherTheFrameNorTheToolbar) {
    CMainWnd& main = CreateMain();
    ShowMain();
    auto top = LoadSkin(L"top.png");
    ASSERT_NE(top, nullptr);
    const RECT window = WindowRect();
    const int W = 1030, H = 720;
    auto band = [&] { return ScreenShot(window).Pixel(150, 10); };
    ASSERT_LE(ColourDistance(band(), SkinPixel(top.get(), 15, 10)), 2);

    main.FullScreen().SetOn(true);
    main.Invalidate();
    ASSERT_TRUE(WaitUntil([&] { return ColourDistance(band(), SkinPixel(top.get(), 15, 10)) > 30; }));
    SaveScreen(L"mainwnd_fullscreen.png");
    auto area = [&](int left, int topY, int right, int bottom) {
        return ScreenShot(
            RECT{window.left + left, window.top + topY, window.left + right, window.top + bottom});
    };
    // No title band, logo or title buttons; no toolbar; no side lines; no
    // bottom band. (The top rows and the rounded corners stay out: Wine's
    // tray window may reach over the window's first row.)
    ExpectOnScreen([&] {
        EXPECT_TRUE(IsUniform(area(0, 4, W, 50)));
        EXPECT_TRUE(IsUniform(area(0, 50, W, 86)));
        EXPECT_TRUE(IsUniform(area(0, 86, W, H - 27)));
        EXPECT_TRUE(IsUniform(area(200, H - 27, W - 4, H - 4)));
        // The version text is still there.
        EXPECT_GT(CountPixelsNear(area(10, H - 20, 160, H - 4), 0x87E5FF, 40), 15);
    });

    // Leaving it brings the skin back.
    main.FullScreen().SetOn(false);
    main.Invalidate();
    EXPECT_TRUE(WaitUntil([&] { return ColourDistance(band(), SkinPixel(top.get(), 15, 10)) <= 2; }));
}

TEST_F(MainWndTest, FullScreenTakesNoDragNoResizeAndLeavesTheCursorAlone) {
    CMainWnd& main = CreateMain();
    ShowMain();
    // The cursor rule outside full screen: the right edge shows the sizing arrow.
    main.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(Main()), MAKELPARAM(HTRIGHT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_SIZEWE));

    main.FullScreen().SetOn(true);
    const RECT before = WindowRect();
    // The cursor stays what the full-screen content set.
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    main.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(Main()), MAKELPARAM(HTRIGHT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_WAIT));
    main.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(Main()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_WAIT));

    // The top edge still answers the hit test: it brings the full-screen bar back.
    EXPECT_EQ(main.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(before.left + 500, before.top)), HTTOP);

    // No drag from the content.
    Xdotool("mousemove " + At(600, 400) +
            " mousedown 1 mousemove_relative 30 20 mousemove_relative 30 20 mouseup 1");
    WaitUntil([&] { return !SameRect(WindowRect(), before); }, 500);
    EXPECT_TRUE(SameRect(WindowRect(), before));
    // No resize from the edges.
    Xdotool("mousemove " + At(1028, 300) +
            " mousedown 1 mousemove_relative 20 0 mousemove_relative 20 0 mouseup 1");
    Xdotool("mousemove " + At(1027, 717) +
            " mousedown 1 mousemove_relative 10 15 mousemove_relative 10 15 mouseup 1");
    WaitUntil([&] { return !SameRect(WindowRect(), before); }, 500);
    EXPECT_TRUE(SameRect(WindowRect(), before));
    // No maximise from the title band.
    Xdotool("mousemove " + At(400, 20) + " click --repeat 2 --delay 60 1");
    WaitUntil([&] { return main.IsMaximized(); }, 500);
    EXPECT_FALSE(main.IsMaximized());
    EXPECT_TRUE(SameRect(WindowRect(), before));
    main.FullScreen().SetOn(false);
}

TEST_F(MainWndTest, ATabWithoutATitleSaysItIsLoading) {
    CMainWnd& main = CreateMain();
    ShowMain();
    const stTabItem page = Tab(219, kTabWebPage, L"", 0);
    main.TabStrip().SetTabs({Tab(109, kTabWebPage, L"centre", 1), page});
    main.TabStrip().SetStripRight(340);
    // The tab's text box.
    const RECT text = ScreenRect(RECT{page.x + 3, 27, page.x + page.width - 20, 42});
    auto textPixels = [&] { return CountPixelsNear(ScreenShot(text), 0xFFFFFF, 60); };
    main.Invalidate();
    ASSERT_TRUE(WaitUntil([&] { return textPixels() > 10; })) << "the untitled tab shows no text";
    ScreenShot untitled(text);

    // Exactly what the tab shows when its title is that text.
    stTabItem loading = page;
    loading.title = L"\u6b63\u5728\u52a0\u8f7d";  // "正在加载"
    main.TabStrip().SetTabs({Tab(109, kTabWebPage, L"centre", 1), loading});
    main.Invalidate();
    main.UpdateWindow();
    EXPECT_EQ(CountChangedPixels(untitled, ScreenShot(text)), 0);

    // And not what any title shows.
    stTabItem titled = page;
    titled.title = L"\u6e38\u620f\u516c\u544a";  // "游戏公告"
    main.TabStrip().SetTabs({Tab(109, kTabWebPage, L"centre", 1), titled});
    main.Invalidate();
    EXPECT_TRUE(WaitUntil([&] { return CountChangedPixels(untitled, ScreenShot(text)) > 10; }));
}

namespace {

// The mute button (63 x 24) as drawn over the toolbar band: the band, the
// button's normal row, and the icon cell (50 x 17 at 7, 4) of the sound
// state: toolbar.png row 34 for sound on, 51 for sound off.
std::unique_ptr<Gdiplus::Bitmap> MuteButtonFace(int iconCellY, int buttonTop) {
    const CString skins = GetModuleDir() + L"skins\\web\\";
    std::unique_ptr<Gdiplus::Bitmap> shade(Gdiplus::Bitmap::FromFile(skins + L"shade.png"));
    std::unique_ptr<Gdiplus::Bitmap> button(Gdiplus::Bitmap::FromFile(skins + L"toolbtn.png"));
    std::unique_ptr<Gdiplus::Bitmap> icons(Gdiplus::Bitmap::FromFile(skins + L"toolbar.png"));
    auto face = std::make_unique<Gdiplus::Bitmap>(63, 24, PixelFormat32bppARGB);
    Gdiplus::Graphics g(face.get());
    DrawImagePart(g, shade.get(), 0, 0, 63, 24, 0, 1 + buttonTop - 50, 1, 24);
    DrawSpriteRow(g, button.get(), 0, 24, RECT{0, 0, 63, 24});
    DrawImagePart(g, icons.get(), 7, 4, 50, 17, 0, iconCellY, 50, 17);
    return face;
}

// Pixels of a shot that differ from a picture of its size by more than a little.
int CountDifferences(const ScreenShot& shot, Gdiplus::Bitmap* picture) {
    int differing = 0;
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width(); ++x) {
            if (ColourDistance(shot.Pixel(x, y), SkinPixel(picture, x, y)) > 3) ++differing;
        }
    }
    return differing;
}

}  // namespace

TEST_F(MainWndTest, TheAlarmButtonStartsTheAlarmClockOfTheProgramFolder) {
    CMainWnd& main = CreateMain();
    ShowMain();
    ParkPointer();
    main.TabStrip().SetTabs({Tab(109, kTabWebPage, L"centre", 0), Tab(219, kTabPlayer, L"game", 1)});
    main.TabStrip().SetStripRight(340);
    main.Invalidate();
    ASSERT_TRUE(WaitUntil([&] { return !IsHiddenRect(main.Buttons().Rect(MainButton::kAlarm)); }));
    g_shellOpens.clear();
    Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kAlarm)) + " click 1");
    ASSERT_TRUE(WaitUntil([&] { return !g_shellOpens.empty(); }));
    main.SendMessage(WM_NULL);
    ASSERT_EQ(g_shellOpens.size(), 1u) << "one start per click";
    EXPECT_EQ(g_shellOpens[0].file, ProgramDir() + L"Velalarm.exe");
    EXPECT_EQ(g_shellOpens[0].parameters, L"");
    EXPECT_EQ(g_shellOpens[0].directory, ProgramDir());
    EXPECT_EQ(g_shellOpens[0].show, SW_SHOW);
}

TEST_F(MainWndTest, TheMuteIconFollowsTheSelectedPlayersSound) {
    CMainWnd& main = CreateMain();
    ShowMain();
    ParkPointer();
    stTabItem game = Tab(219, kTabPlayer, L"game", 1);
    game.soundOn = 1;
    main.TabStrip().SetTabs({Tab(109, kTabWebPage, L"centre", 0), game});
    main.TabStrip().SetStripRight(340);
    main.Invalidate();
    ASSERT_TRUE(WaitUntil([&] { return !IsHiddenRect(main.Buttons().Rect(MainButton::kMute)); }));
    const RECT mute = main.Buttons().Rect(MainButton::kMute);
    ASSERT_EQ(mute.right - mute.left, 63);
    auto soundOnFace = MuteButtonFace(34, mute.top);
    auto soundOffFace = MuteButtonFace(51, mute.top);
    // The two faces differ enough for the probe to tell them apart.
    ASSERT_GT(CountDifferences(ScreenShot(ScreenRect(mute)), soundOnFace.get()) +
                  CountDifferences(ScreenShot(ScreenRect(mute)), soundOffFace.get()),
              40);

    auto shows = [&](Gdiplus::Bitmap* face) {
        return CountDifferences(ScreenShot(ScreenRect(mute)), face) == 0;
    };
    EXPECT_TRUE(WaitUntil([&] { return shows(soundOnFace.get()); })) << "sound on";
    SaveScreen(L"mainwnd_sound_on.png");

    game.soundOn = 0;
    main.TabStrip().SetTabs({Tab(109, kTabWebPage, L"centre", 0), game});
    main.Invalidate();
    EXPECT_TRUE(WaitUntil([&] { return shows(soundOffFace.get()); })) << "sound off";
    EXPECT_GT(CountDifferences(ScreenShot(ScreenRect(mute)), soundOnFace.get()), 20);

    game.soundOn = 1;
    main.TabStrip().SetTabs({Tab(109, kTabWebPage, L"centre", 0), game});
    main.Invalidate();
    EXPECT_TRUE(WaitUntil([&] { return shows(soundOnFace.get()); })) << "sound on again";
}
