// Geometry of the main window's painted parts.

#include <gtest/gtest.h>

#include "shell/host/MainWndLayout.h"

namespace {

constexpr RECT kHidden = {-1, -1, -1, -1};

::testing::AssertionResult SameRect(const RECT& actual, const RECT& expected) {
    if (::EqualRect(&actual, &expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.left << ", " << actual.top << ", " << actual.right << ", " << actual.bottom
           << ") instead of (" << expected.left << ", " << expected.top << ", " << expected.right << ", "
           << expected.bottom << ")";
}

}  // namespace

TEST(MainWndLayout, TitleButtonsLineUpFromTheFeedbackLinkWithTheirPictureWidths) {
    // The skin's widths: feedback 66, the four title buttons 30 each.
    TitleButtonRects r = LayoutTitleButtonRects(1030, 720, 66, 30, 30, 30, 30);
    EXPECT_TRUE(SameRect(r.feedback, {833, 5, 899, 19}));
    EXPECT_TRUE(SameRect(r.option, {901, 1, 931, 27}));
    EXPECT_TRUE(SameRect(r.min, {932, 1, 962, 27}));
    EXPECT_TRUE(SameRect(r.max, {963, 1, 993, 27}));
    EXPECT_TRUE(SameRect(r.close, {994, 1, 1024, 27}));
    EXPECT_TRUE(SameRect(r.titleBand, {20, 0, 1030, 50}));
    EXPECT_TRUE(SameRect(r.boss, {905, 697, 1015, 716}));

    // A wider window moves them with its right edge.
    TitleButtonRects wide = LayoutTitleButtonRects(1280, 800, 66, 30, 30, 30, 30);
    EXPECT_TRUE(SameRect(wide.close, {1244, 1, 1274, 27}));
    EXPECT_TRUE(SameRect(wide.boss, {1155, 777, 1265, 796}));

    // Missing pictures give empty buttons: nothing to draw or hit.
    TitleButtonRects missing = LayoutTitleButtonRects(1030, 720, 0, 0, 0, 0, 0);
    EXPECT_EQ(missing.close.right, missing.close.left);
    EXPECT_FALSE(::PtInRect(&missing.close, POINT{missing.close.left, 10}));
}

TEST(MainWndLayout, ToolbarLooksForWebAndPlayerTabs) {
    // A web tab in front: activation (while not bound) and refresh only.
    ToolbarRects web = LayoutToolbarRects(1030, true, false, false);
    EXPECT_TRUE(SameRect(web.activate, {102, 57, 165, 81}));
    EXPECT_TRUE(SameRect(web.refresh, {175, 57, 238, 81}));
    for (const RECT& hidden : {web.pay, web.service, web.newbie, web.signIn, web.fullScreen, web.repair,
                               web.mute, web.capture, web.alarm, web.shortcut}) {
        EXPECT_TRUE(SameRect(hidden, kHidden));
    }

    // A bound account has no activation button; refresh takes its place.
    ToolbarRects bound = LayoutToolbarRects(1030, true, true, false);
    EXPECT_TRUE(SameRect(bound.activate, kHidden));
    EXPECT_TRUE(SameRect(bound.refresh, {102, 57, 165, 81}));

    // A player tab in front: the whole toolbar.
    ToolbarRects player = LayoutToolbarRects(1030, false, false, false);
    EXPECT_TRUE(SameRect(player.pay, {248, 57, 311, 81}));
    EXPECT_TRUE(SameRect(player.service, {321, 57, 384, 81}));
    EXPECT_TRUE(SameRect(player.newbie, {394, 57, 457, 81}));
    EXPECT_TRUE(SameRect(player.signIn, {467, 57, 530, 81}));
    EXPECT_TRUE(SameRect(player.fullScreen, {600, 57, 663, 81}));
    EXPECT_TRUE(SameRect(player.repair, {668, 57, 731, 81}));
    EXPECT_TRUE(SameRect(player.mute, {736, 57, 799, 81}));
    EXPECT_TRUE(SameRect(player.capture, {804, 57, 867, 81}));
    EXPECT_TRUE(SameRect(player.alarm, {872, 57, 935, 81}));
    EXPECT_TRUE(SameRect(player.shortcut, {940, 58, 1027, 82}));

    // Signed in today: the sign-in button goes and nothing moves.
    ToolbarRects signedIn = LayoutToolbarRects(1030, false, false, true);
    EXPECT_TRUE(SameRect(signedIn.signIn, kHidden));
    EXPECT_TRUE(SameRect(signedIn.newbie, player.newbie));
    EXPECT_TRUE(SameRect(signedIn.fullScreen, player.fullScreen));

    // Bound in player mode: the left group starts from refresh at x 102.
    ToolbarRects boundPlayer = LayoutToolbarRects(1030, false, true, false);
    EXPECT_TRUE(SameRect(boundPlayer.pay, {175, 57, 238, 81}));
}

TEST(MainWndLayout, PromotionButtons) {
    PromoRects both = LayoutPromoRects(true, true, true);
    EXPECT_TRUE(SameRect(both.area, {350, 50, 464, 86}));
    EXPECT_TRUE(SameRect(both.marlo, {489, 50, 603, 86}));
    EXPECT_TRUE(SameRect(both.kimbo, {628, 50, 742, 86}));

    PromoRects noKimbo = LayoutPromoRects(true, true, false);
    EXPECT_TRUE(SameRect(noKimbo.marlo, both.marlo));
    EXPECT_TRUE(SameRect(noKimbo.kimbo, kHidden));

    // Without the Marlo button the Kimbo button takes its place.
    PromoRects noMarlo = LayoutPromoRects(true, false, true);
    EXPECT_TRUE(SameRect(noMarlo.marlo, kHidden));
    EXPECT_TRUE(SameRect(noMarlo.kimbo, both.marlo));

    PromoRects off = LayoutPromoRects(false, true, true);
    EXPECT_TRUE(SameRect(off.area, kHidden));
    EXPECT_TRUE(SameRect(off.marlo, kHidden));
    EXPECT_TRUE(SameRect(off.kimbo, kHidden));
}

TEST(MainWndLayout, TabAndItsCloseBox) {
    EXPECT_TRUE(SameRect(TabRect(219, 109), {219, 22, 328, 50}));
    EXPECT_TRUE(SameRect(TabCloseBoxRect(219, 109), {308, 32, 321, 45}));
}

TEST(MainWndLayout, ContentAreaOfTabWindowsPanelAndBackground) {
    // A new window size places the tab windows from the side line or past
    // the games panel; in full screen they reach the window's bottom.
    const struct {
        int width, height;
        bool fullScreen, leftPanel;
        RECT tabWindow;
    } cases[] = {
        {1030, 720, false, false, {1, 86, 1028, 693}},  {1030, 720, false, true, {231, 86, 1028, 693}},
        {1100, 760, false, true, {231, 86, 1098, 733}}, {1280, 800, true, false, {1, 2, 1278, 800}},
        {1280, 800, true, true, {231, 2, 1278, 800}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SameRect(SizedTabWindowRect(c.width, c.height, c.fullScreen, c.leftPanel), c.tabWindow))
            << c.width << " x " << c.height << (c.fullScreen ? " full screen" : "")
            << (c.leftPanel ? " beside the panel" : "");
    }
    // The panel is 230 pixels wide and as high as the tab windows beside it.
    EXPECT_TRUE(SameRect(GamesPanelRect(720), {1, 86, 231, 693}));
    EXPECT_TRUE(SameRect(GamesPanelRect(1040), {1, 86, 231, 1013}));
    // The white background runs one pixel further right than the tab windows.
    EXPECT_TRUE(SameRect(ContentBackgroundRect(1030, 720), {1, 86, 1029, 693}));
}

TEST(MainWndLayout, BorderZonesHitCornersFirst) {
    BorderZones zones = LayoutBorderZoneRects(1030, 720);
    const struct {
        POINT point;
        int code;
    } cases[] = {
        {{0, 0}, HTTOPLEFT},          {{2, 2}, HTTOPLEFT},      {{1029, 0}, HTTOPRIGHT},
        {{1031, 1}, HTTOPRIGHT},      {{0, 719}, HTBOTTOMLEFT}, {{1029, 719}, HTBOTTOMRIGHT},
        {{1031, 721}, HTBOTTOMRIGHT}, {{500, 0}, HTTOP},        {{500, 2}, HTTOP},
        {{0, 300}, HTLEFT},           {{2, 300}, HTLEFT},       {{1027, 300}, HTRIGHT},
        {{1029, 300}, HTRIGHT},       {{500, 717}, HTBOTTOM},   {{500, 719}, HTBOTTOM},
        {{500, 3}, HTNOWHERE},        {{3, 300}, HTNOWHERE},    {{1026, 300}, HTNOWHERE},
        {{500, 716}, HTNOWHERE},      {{500, 300}, HTNOWHERE},  {{1030, 300}, HTNOWHERE},
        {{3, 3}, HTNOWHERE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HitTestBorderZones(zones, c.point), c.code) << c.point.x << ", " << c.point.y;
    }
}

TEST(MainWndLayout, BorderCodesGiveSizeEdgesAndCursors) {
    const struct {
        int code;
        int edge;
        const wchar_t* cursor;
    } cases[] = {
        {HTLEFT, WMSZ_LEFT, IDC_SIZEWE},
        {HTRIGHT, WMSZ_RIGHT, IDC_SIZEWE},
        {HTTOP, WMSZ_TOP, IDC_SIZENS},
        {HTBOTTOM, WMSZ_BOTTOM, IDC_SIZENS},
        {HTTOPLEFT, WMSZ_TOPLEFT, IDC_SIZENWSE},
        {HTBOTTOMRIGHT, WMSZ_BOTTOMRIGHT, IDC_SIZENWSE},
        {HTTOPRIGHT, WMSZ_TOPRIGHT, IDC_SIZENESW},
        {HTBOTTOMLEFT, WMSZ_BOTTOMLEFT, IDC_SIZENESW},
        {HTCLIENT, 0, IDC_ARROW},
        {HTCAPTION, 0, IDC_ARROW},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SizeEdgeForHitCode(c.code), c.edge) << c.code;
        EXPECT_EQ(CursorForHitCode(c.code), c.cursor) << c.code;
    }
    // SC_SIZE takes the edge in its low bits: left 1 ... bottom-right 8.
    EXPECT_EQ(SizeEdgeForHitCode(HTLEFT), 1);
    EXPECT_EQ(SizeEdgeForHitCode(HTBOTTOMRIGHT), 8);
}

TEST(MainWndLayout, PromotionDownloadBarFill) {
    const struct {
        long long done, total;
        int fill;
    } cases[] = {
        {500, 1000, 35},  {0, 1000, 0}, {999, 1000, 69}, {1000, 1000, 70},
        {1500, 1000, 70}, {7, 0, 0},    {-5, 100, 0},    {2000000000LL, 2000000001LL, 69},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PromoBarFillWidth(c.done, c.total), c.fill) << c.done << "/" << c.total;
}

TEST(MainWndLayout, InsetRectanglesInsideAButton) {
    const struct {
        InsetRect (*inset)(int, int, int, int);
        int right;
        InsetRect expected;
    } cases[] = {
        {GetInnerRect1, 163, {106, 53, 50, 18}},
        {GetInnerRect2, 163, {107, 54, 50, 17}},
        {GetInnerRect3, 187, {108, 53, 71, 17}},
    };
    for (const auto& c : cases) {
        const InsetRect r = c.inset(100, 50, c.right, 74);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
        // Right one less than left: no rectangle.
        const InsetRect none = c.inset(10, 0, 9, 0);
        EXPECT_EQ(none.x, -1);
        EXPECT_EQ(none.width, -1);
    }
}
