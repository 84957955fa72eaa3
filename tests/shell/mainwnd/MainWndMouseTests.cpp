// The main window's frame under a real mouse: painted buttons, drag,
// border-zone resizing, maximise and restore.

#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/ScreenWait.h"

using namespace harness;

namespace {

bool SameSize(const RECT& a, int width, int height) {
    return a.right - a.left == width && a.bottom - a.top == height;
}

bool SameRect(const RECT& a, const RECT& b) {
    return ::EqualRect(&a, &b) != FALSE;
}

}  // namespace

TEST_F(MainWndTest, HoverAndPressChangeAButtonsPixels) {
    CMainWnd& main = CreateMain();
    ShowMain();
    const RECT close = main.Buttons().Rect(MainButton::kClose);
    const RECT onScreen = ScreenRect(close);
    ScreenShot normal(onScreen);

    Xdotool("mousemove " + Centre(close));
    ASSERT_TRUE(WaitUntil([&] { return main.Buttons().State(MainButton::kClose) == 1; }));
    EXPECT_EQ(main.Buttons().HoverId(), kButtonClose);
    ASSERT_TRUE(WaitUntil([&] { return CountChangedPixels(normal, ScreenShot(onScreen)) > 100; }))
        << "hovering did not change the close button";
    // The close button turns red under the mouse.
    const ScreenShot hover = WaitForScreen(
        onScreen, [](const ScreenShot& shot) { return CountPixelsNear(shot, 0xE5484D, 30) > 200; });
    EXPECT_GT(CountPixelsNear(hover, 0xE5484D, 30), 200);

    Xdotool("mousedown 1");
    ASSERT_TRUE(WaitUntil([&] { return main.Buttons().State(MainButton::kClose) == 2; }));
    EXPECT_TRUE(WaitUntil([&] { return CountChangedPixels(hover, ScreenShot(onScreen)) > 100; }))
        << "pressing did not change the close button";
    Xdotool("mouseup 1");
    // Released on it: the close button acts (close type 0 hides the window).
    EXPECT_TRUE(WaitUntil([&] { return !main.IsWindowVisible(); }));
    EXPECT_EQ(main.Buttons().State(MainButton::kClose), 0);
}

TEST_F(MainWndTest, AButtonActsOnlyWhenReleasedAfterBeingPressedOnIt) {
    CMainWnd& main = CreateMain();
    ShowMain();
    // Pressed on the close button, released over the content: nothing happens.
    Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kClose)) + " mousedown 1");
    ASSERT_TRUE(WaitUntil([&] { return main.Buttons().State(MainButton::kClose) == 2; }));
    Xdotool("mousemove " + At(600, 300));
    ASSERT_TRUE(WaitUntil([&] { return main.Buttons().State(MainButton::kClose) == 0; }));
    Xdotool("mouseup 1");
    WaitUntil([&] { return !main.IsWindowVisible(); }, 500);
    EXPECT_TRUE(main.IsWindowVisible());
    EXPECT_EQ(main.Buttons().HoverId(), kButtonNone);

    // Leaving the window clears the hover.
    ParkPointer();
    Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kOption)));
    ASSERT_TRUE(WaitUntil([&] { return main.Buttons().State(MainButton::kOption) == 1; }));
    ParkPointer();
    EXPECT_TRUE(WaitUntil(
        [&] { return main.Buttons().State(MainButton::kOption) == 0 && !main.Buttons().TrackingMouse(); }));

    // A proper click on the minimise button minimises.
    Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kMin)) + " click 1");
    EXPECT_TRUE(WaitUntil([&] { return main.IsIconic() != FALSE; }));
}

TEST_F(MainWndTest, DragsFromAnyFreeSpot) {
    CMainWnd& main = CreateMain();
    ShowMain();
    const RECT before = WindowRect();
    // From the content area and from the title band beside the logo.
    Xdotool("mousemove " + At(600, 400) +
            " mousedown 1 mousemove_relative 30 20 mousemove_relative 30 20 mouseup 1");
    ASSERT_TRUE(WaitUntil([&] { return WindowRect().left == before.left + 60; }));
    RECT moved = WindowRect();
    EXPECT_EQ(moved.top, before.top + 40);
    EXPECT_TRUE(SameSize(moved, 1030, 720));

    Xdotool("mousemove " + At(200, 15) +
            " mousedown 1 mousemove_relative -- -30 -20 mousemove_relative -- -30 -20 mouseup 1");
    ASSERT_TRUE(WaitUntil([&] { return WindowRect().left == before.left; }));
    EXPECT_EQ(WindowRect().top, before.top);
    EXPECT_FALSE(main.IsMaximized());
}

TEST_F(MainWndTest, BorderZonesResizeDownToTheMinimum) {
    CMainWnd& main = CreateMain();
    ShowMain();
    const RECT before = WindowRect();
    // The zones answer the hit test.
    POINT right = {before.right - 2, before.top + 300};
    EXPECT_EQ(main.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(right.x, right.y)), HTRIGHT);
    POINT corner = {before.right - 1, before.bottom - 1};
    EXPECT_EQ(main.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    POINT inside = {before.left + 500, before.top + 300};
    EXPECT_EQ(main.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTCLIENT);

    // The right edge: 40 pixels wider.
    Xdotool("mousemove " + At(1028, 300) +
            " mousedown 1 mousemove_relative 20 0 mousemove_relative 20 0 mouseup 1");
    ASSERT_TRUE(WaitUntil([&] { return SameSize(WindowRect(), 1070, 720); }));
    EXPECT_EQ(WindowRect().left, before.left);
    EXPECT_EQ(main.Width(), 1070);
    // The title buttons follow the right edge.
    EXPECT_EQ(main.Buttons().Rect(MainButton::kClose).right, 1070 - 6);

    // The bottom-right corner: both ways. (Its very last pixels are cut
    // off by the window's rounded corners.)
    Xdotool("mousemove " + At(1067, 717) +
            " mousedown 1 mousemove_relative 10 15 mousemove_relative 10 15 mouseup 1");
    ASSERT_TRUE(WaitUntil([&] { return SameSize(WindowRect(), 1090, 750); }));
    EXPECT_EQ(main.Height(), 750);

    // Shrinking stops at 1030 x 720.
    Xdotool("mousemove " + At(1087, 747) +
            " mousedown 1 mousemove_relative -- -100 -80 mousemove_relative -- -100 -80 mouseup 1");
    ASSERT_TRUE(WaitUntil([&] { return SameSize(WindowRect(), 1030, 720); }));

    // The left edge moves the window's left side.
    const RECT narrow = WindowRect();
    Xdotool("mousemove " + At(1, 300) +
            " mousedown 1 mousemove_relative -- -25 0 mousemove_relative -- -25 0 mouseup 1");
    ASSERT_TRUE(WaitUntil([&] { return SameSize(WindowRect(), 1080, 720); }));
    EXPECT_EQ(WindowRect().left, narrow.left - 50);
    EXPECT_EQ(WindowRect().right, narrow.right);
}

TEST_F(MainWndTest, MaximiseToTheWorkAreaAndRestore) {
    CMainWnd& main = CreateMain();
    ShowMain();
    const RECT normal = WindowRect();
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ScreenShot maxFace(ScreenRect(main.Buttons().Rect(MainButton::kMax)));

    // The maximise button.
    Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kMax)) + " click 1");
    ASSERT_TRUE(WaitUntil([&] { return main.IsMaximized() && SameRect(WindowRect(), work); }));
    EXPECT_EQ(main.Width(), work.right - work.left);
    // The restore picture stands in the maximise button's place.
    ParkPointer();
    EXPECT_TRUE(WaitUntil([&] {
        return CountChangedPixels(maxFace, ScreenShot(ScreenRect(main.Buttons().Rect(MainButton::kMax)))) >
               20;
    }));
    SaveScreen(L"mainwnd_maximised.png");

    // No resize zones and no drag while maximised.
    const RECT maximised = WindowRect();
    EXPECT_EQ(main.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(maximised.right - 2, maximised.top + 300)),
              HTCLIENT);
    Xdotool("mousemove " + At(600, 400) +
            " mousedown 1 mousemove_relative 30 20 mousemove_relative 30 20 mouseup 1");
    WaitUntil([&] { return !SameRect(WindowRect(), maximised); }, 500);
    EXPECT_TRUE(SameRect(WindowRect(), maximised));

    // A double-click on the title band restores.
    Xdotool("mousemove " + At(400, 20) + " click --repeat 2 --delay 60 1");
    ASSERT_TRUE(WaitUntil([&] { return !main.IsMaximized() && SameRect(WindowRect(), normal); }));

    // And maximises again; the restore button brings it back.
    Xdotool("mousemove " + At(400, 20) + " click --repeat 2 --delay 60 1");
    ASSERT_TRUE(WaitUntil([&] { return main.IsMaximized(); }));
    Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kMax)) + " click 1");
    EXPECT_TRUE(WaitUntil([&] { return !main.IsMaximized() && SameRect(WindowRect(), normal); }));
}

TEST_F(MainWndTest, BossKeyButtonHidesTheWindow) {
    CMainWnd& main = CreateMain();
    ShowMain();
    Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kBoss)) + " click 1");
    EXPECT_TRUE(WaitUntil([&] { return !main.IsWindowVisible(); }));
}

TEST_F(MainWndTest, TabsPaintAndSelectAndTheToolbarFollowsTheSelectedTab) {
    CMainWnd& main = CreateMain();
    ShowMain();
    // Three tabs laid out as the tab strip would: the game centre, a game
    // and a web page without a title yet.
    stTabItem centre, game, page;
    centre.x = 109, centre.width = 109, centre.title = L"\u6e38\u620f\u4e2d\u5fc3", centre.kind = kTabWebPage;
    centre.selected = 1;
    game.x = 219, game.width = 109, game.title = L"Game", game.kind = kTabPlayer;
    page.x = 329, page.width = 109, page.kind = kTabWebPage;
    main.TabStrip().SetTabs({centre, game, page});
    main.TabStrip().SetStripRight(460);
    main.Invalidate();

    // The selected face is opaque white; the others let the title band
    // show through, a little lighter. Probed beside the tab texts.
    auto top = LoadSkin(L"top.png");
    const COLORREF band = SkinPixel(top.get(), 15, 36);
    auto isSelectedFace = [&](int x) { return ScreenShot(WindowRect()).Pixel(x, 36) == 0xFFFFFF; };
    auto isOtherFace = [&](int x) {
        const int distance = ColourDistance(ScreenShot(WindowRect()).Pixel(x, 36), band);
        return distance >= 10 && distance <= 60;
    };
    bool painted = WaitUntil(
        [&] { return isSelectedFace(109 + 100) && isOtherFace(219 + 70) && isOtherFace(329 + 70); });
    SaveScreen(L"mainwnd_tabs.png");
    ASSERT_TRUE(painted);
    // The game centre in front: promotion area and buttons, no player tools.
    EXPECT_EQ(main.Buttons().PromoAreaRect().left, 350);
    EXPECT_EQ(main.Buttons().Rect(MainButton::kMarlo).left, 489);
    EXPECT_EQ(main.Buttons().Rect(MainButton::kKimbo).left, 628);
    EXPECT_TRUE(IsHiddenRect(main.Buttons().Rect(MainButton::kPay)));
    EXPECT_TRUE(IsHiddenRect(main.Buttons().Rect(MainButton::kFullScreen)));

    // The mouse over the game tab's close box lights it.
    Xdotool("mousemove " + Centre(TabCloseBoxRect(game.x, game.width)));
    EXPECT_TRUE(WaitUntil([&] { return main.TabStrip().Tabs()[1].closeHover == 1; }));
    EXPECT_EQ(main.TabStrip().Tabs()[0].closeHover, 0);

    // A click on the game tab selects it: the toolbar shows the player tools.
    Xdotool("mousemove " + At(game.x + 40, 36) + " click 1");
    ASSERT_TRUE(WaitUntil([&] { return main.TabStrip().Tabs()[1].selected == 1; }));
    EXPECT_EQ(main.TabStrip().Tabs()[0].selected, 0);
    main.Invalidate();
    ASSERT_TRUE(WaitUntil([&] { return isSelectedFace(219 + 70) && isOtherFace(109 + 100); }));
    EXPECT_EQ(main.Buttons().Rect(MainButton::kPay).left, 248);
    EXPECT_EQ(main.Buttons().Rect(MainButton::kFullScreen).left, 1030 - 430);
    EXPECT_TRUE(IsHiddenRect(main.Buttons().PromoAreaRect()));
    EXPECT_TRUE(IsHiddenRect(main.Buttons().Rect(MainButton::kMarlo)));

    // A click in the strip after the last tab keeps the selection.
    Xdotool("mousemove " + At(450, 30) + " click 1");
    WaitUntil([&] { return main.TabStrip().Tabs()[1].selected == 0; }, 300);
    EXPECT_EQ(main.TabStrip().Tabs()[1].selected, 1);
    EXPECT_EQ(main.TabStrip().Tabs()[0].selected + main.TabStrip().Tabs()[2].selected, 0);
}
