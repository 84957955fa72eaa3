// The tab strip's model: where a point falls, what a click selects, which
// close box a release closes and when a close box lights.

#include <gtest/gtest.h>

#include "shell/tabs/TabStrip.h"

namespace {

// The game centre, a game and a web page, as the strip lays them out:
// [109, 218), [219, 328), [329, 438); close boxes 20 to 7 pixels from the
// right edge, y 32 to 45.
CTabStrip ThreeTabs(int selected = 0) {
    std::vector<stTabItem> tabs(3);
    const int kinds[] = {kTabWebPage, kTabPlayer, kTabWebPage};
    for (int i = 0; i < 3; ++i) {
        tabs[i].x = 109 + 110 * i;
        tabs[i].width = 109;
        tabs[i].kind = kinds[i];
        tabs[i].selected = i == selected ? 1 : 0;
    }
    CTabStrip strip;
    strip.SetTabs(tabs);
    strip.SetStripRight(460);
    return strip;
}

int SelectedIndex(const CTabStrip& strip) {
    int found = -1;
    for (size_t i = 0; i < strip.Tabs().size(); ++i) {
        if (strip.Tabs()[i].selected) {
            if (found >= 0) return -2;  // more than one
            found = static_cast<int>(i);
        }
    }
    return found;
}

}  // namespace

TEST(TabStrip, HitTestFindsTheTabAndItsCloseBox) {
    const struct {
        const char* where;
        POINT point;
        int index;
        bool onCloseBox;
        int closable;  // what a release there closes
    } cases[] = {
        {"game-centre body", {150, 36}, 0, false, -1},
        {"game-centre close-box spot", {204, 38}, 0, true, -1},
        {"game body", {250, 36}, 1, false, -1},
        {"game close box", {314, 38}, 1, true, 1},
        {"close box's right edge is outside", {321, 38}, 1, false, -1},
        {"page close box", {424, 38}, 2, true, 2},
        {"between two tabs", {218, 36}, -1, false, -1},
        {"after the last tab", {450, 36}, -1, false, -1},
        {"above the strip", {250, 21}, -1, false, -1},
        {"below the strip", {250, 50}, -1, false, -1},
    };
    const CTabStrip strip = ThreeTabs();
    for (const auto& c : cases) {
        TabHit hit = strip.HitTest(c.point);
        EXPECT_EQ(hit.index, c.index) << c.where;
        EXPECT_EQ(hit.onCloseBox, c.onCloseBox) << c.where;
        EXPECT_EQ(strip.ClosableTabAt(c.point), c.closable) << c.where;
    }
}

TEST(TabStrip, WithoutTabsNothingIsHit) {
    CTabStrip strip;
    EXPECT_TRUE(strip.Tabs().empty());
    for (POINT point : {POINT{150, 36}, POINT{314, 38}, POINT{109, 22}}) {
        EXPECT_EQ(strip.HitTest(point).index, -1);
        EXPECT_EQ(strip.ClosableTabAt(point), -1);
        EXPECT_EQ(strip.Click(point), 0);
        EXPECT_FALSE(strip.UpdateCloseHover(point));
    }
    EXPECT_FALSE(strip.SelectFirst());
    EXPECT_EQ(strip.Selected(), nullptr);
}

TEST(TabStrip, AClickSelectsTheTabUnderItAndKeepsTheSelectionElsewhere) {
    const struct {
        const char* what;
        int selectedBefore;
        POINT point;
        int newlySelected;
        int selectedAfter;
    } cases[] = {
        {"another tab's body", 0, {250, 36}, 1, 1},
        {"another tab's close box (the press selects it)", 0, {424, 38}, 1, 2},
        {"the game centre from a game", 1, {150, 36}, 1, 0},
        {"the selected tab again", 1, {250, 36}, 0, 1},
        {"between two tabs", 1, {218, 36}, 0, 1},
        {"after the last tab", 2, {450, 36}, 0, 2},
    };
    for (const auto& c : cases) {
        CTabStrip strip = ThreeTabs(c.selectedBefore);
        EXPECT_EQ(strip.Click(c.point), c.newlySelected) << c.what;
        EXPECT_EQ(SelectedIndex(strip), c.selectedAfter) << c.what;
        ASSERT_NE(strip.Selected(), nullptr);
        EXPECT_EQ(strip.Selected(), &strip.Tabs()[c.selectedAfter]) << c.what;
    }
}

TEST(TabStrip, TheGameCentreTabIsNeverClosed) {
    CTabStrip strip = ThreeTabs(1);
    // Wherever the release falls on the first tab, nothing closes.
    for (int x = 109; x < 218; x += 3) {
        for (int y = 22; y < 50; y += 3) EXPECT_EQ(strip.ClosableTabAt(POINT{x, y}), -1) << x << "," << y;
    }
    // The same release on the next tab's box does close it.
    EXPECT_EQ(strip.ClosableTabAt(POINT{314, 38}), 1);
}

TEST(TabStrip, CloseBoxLightsWhileThePointIsOnIt) {
    CTabStrip strip = ThreeTabs();
    EXPECT_TRUE(strip.UpdateCloseHover(POINT{314, 38}));
    EXPECT_EQ(strip.Tabs()[1].closeHover, 1);
    EXPECT_EQ(strip.Tabs()[0].closeHover + strip.Tabs()[2].closeHover, 0);
    // The same spot again changes nothing, so nothing is repainted.
    EXPECT_FALSE(strip.UpdateCloseHover(POINT{315, 39}));
    // Onto the tab's body: the box goes dark.
    EXPECT_TRUE(strip.UpdateCloseHover(POINT{250, 36}));
    EXPECT_EQ(strip.Tabs()[1].closeHover, 0);
    // From one box straight to another.
    strip.UpdateCloseHover(POINT{314, 38});
    EXPECT_TRUE(strip.UpdateCloseHover(POINT{424, 38}));
    EXPECT_EQ(strip.Tabs()[1].closeHover, 0);
    EXPECT_EQ(strip.Tabs()[2].closeHover, 1);
}

TEST(TabStrip, GuideClickBringsTheGameCentreForward) {
    CTabStrip strip = ThreeTabs(-1);
    EXPECT_EQ(strip.Selected(), nullptr);
    EXPECT_TRUE(strip.SelectFirst());
    EXPECT_EQ(SelectedIndex(strip), 0);
    EXPECT_EQ(strip.TabCount(), 3);
    strip.Clear();
    EXPECT_EQ(strip.TabCount(), 0);
}

TEST(TabStrip, StripStartsAtItsFixedPlace) {
    CTabStrip strip;
    EXPECT_EQ(strip.StripRect().left, 109);
    EXPECT_EQ(strip.StripRect().top, 22);
    EXPECT_EQ(strip.StripRect().right, 0);
    EXPECT_EQ(strip.StripRect().bottom, 50);
    strip.SetStripRight(460);
    EXPECT_TRUE(strip.Contains(POINT{459, 30}));
    EXPECT_FALSE(strip.Contains(POINT{460, 30}));
    EXPECT_FALSE(strip.Contains(POINT{108, 30}));
}
