// The tab strip's arithmetic and bookkeeping: how wide the tabs get for a
// number of tabs and a window width, where the tab windows stand, and what
// opening, closing and the player lookups do to the model.

#include <gtest/gtest.h>

#include "shell/host/MainWndLayout.h"
#include "shell/tabs/TabStrip.h"

namespace {

// Checks the tab strip without real windows: the pure layout functions against tables of pixel
// values, and the strip's model through the state it holds after each call. Tabs are built by a
// small helper and added in order, and the first one is the game centre, which cannot be removed
// and is passed over by the player lookup. Adding tabs does not place them: Layout must run before
// positions, widths or the strip's right edge are read. Selection, close hover and sound are flags
// on the tabs, changed through the strip and read back from its list.
stTabItem Tab(const wchar_t* url, int kind, int selected, HWND child = nullptr) {
    stTabItem tab;
    tab.url = url;
    tab.kind = kind;
    tab.selected = selected;
    tab.child = child;
    return tab;
}

// The number is only stored and compared, never used as a window. The offset keeps FakeWindow(0)
// from being null, which would mean a tab without a window.
HWND FakeWindow(int n) {
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(0x100 + n));
}

// Returns the flags of the whole strip in order, so a second selected tab or a missing selection
// shows as well as a wrong one.
std::vector<int> SelectedFlags(const CTabStrip& strip) {
    std::vector<int> flags;
    for (const stTabItem& tab : strip.Tabs()) flags.push_back(tab.selected);
    return flags;
}

}  // namespace

TEST(TabStripLayout, WidthsForTabCountsAtStartAndMaximised) {
    const struct {
        int tabs, windowWidth, stripRight, otherWidth;
    } cases[] = {
        // 1030 pixels: the start size.
        {1, 1030, 222, 20},  // one tab: 109 + 109 + 4; the other width only clamped
        {5, 1030, 654, 109},
        {12, 1030, 913, 63},
        {60, 1030, 889, 20},  // 11 pixels each would be too narrow: the tabs run past 889
        // Maximised on a 1280-pixel work area, and on a 1920-pixel one.
        {1, 1280, 222, 20},
        {5, 1280, 654, 109},
        {12, 1280, 1165, 86},
        {60, 1280, 1129, 20},
        {12, 1920, 1417, 109},
        {60, 1920, 1789, 26},
    };
    // Where tabs shrink, the others share what the first tab's 109 pixels leave, rounded down: for
    // 12 tabs at 1030, 913 - 109 - 109 = 695, and 695 / 11 gives 63. For 60 tabs, 671 / 59 gives
    // 11, which is raised to the minimum of 20.
    for (const auto& c : cases) {
        TabStripLayout layout = ComputeTabStripLayout(c.tabs, c.windowWidth, 0);
        EXPECT_EQ(layout.stripRight, c.stripRight) << c.tabs << " tabs at " << c.windowWidth;
        EXPECT_EQ(layout.otherTabWidth, c.otherWidth) << c.tabs << " tabs at " << c.windowWidth;
    }
    // A single tab keeps the width the others had (a closed strip's last value).
    EXPECT_EQ(ComputeTabStripLayout(1, 1030, 63).otherTabWidth, 63);
    // The width handed in is limited too: 500 comes down to 109, just as the 0 in the table's
    // single-tab rows comes up to 20.
    EXPECT_EQ(ComputeTabStripLayout(1, 1030, 500).otherTabWidth, 109);
    EXPECT_EQ(ComputeTabStripLayout(0, 1030, 63).otherTabWidth, 63);
}

TEST(TabStripLayout, TabsStandOnePixelApartFromTheStripStart) {
    for (int count : {1, 5, 12, 60}) {
        // A new strip for each count, because a single tab's result depends on the earlier width;
        // the 0 passed below matches a strip that has had no layout yet.
        CTabStrip strip;
        for (int i = 0; i < count; ++i) strip.Add(Tab(L"http://a.cn/", kTabWebPage, i == 0));
        strip.Layout(1030);
        const TabStripLayout layout = ComputeTabStripLayout(count, 1030, 0);
        EXPECT_EQ(strip.StripRect().right, layout.stripRight);
        EXPECT_EQ(strip.OtherTabWidth(), layout.otherTabWidth);
        int x = 109;
        for (int i = 0; i < count; ++i) {
            const stTabItem& tab = strip.Tabs()[i];
            EXPECT_EQ(tab.x, x) << count << " tabs, tab " << i;
            EXPECT_EQ(tab.width, i == 0 ? 109 : layout.otherTabWidth) << count << " tabs, tab " << i;
            x += tab.width + 1;
        }
    }
    // Five tabs at 1030: the last ends at 109 + 5 * 110 - 1.
    CTabStrip five;
    for (int i = 0; i < 5; ++i) five.Add(Tab(L"u", kTabWebPage, 0));
    five.Layout(1030);
    // The one-pixel gaps are not part of the strip's right edge: the last tab starts at 109 + 4 *
    // 110 = 549 and ends at 658, four pixels past the 654 expected for five tabs above.
    EXPECT_EQ(five.Tabs()[4].x + five.Tabs()[4].width, 658);
}

TEST(TabStripLayout, ContentRectangleNormalAndFullScreen) {
    const struct {
        int width, height;
        bool fullScreen;
        RECT content;
    } cases[] = {
        {1030, 720, false, {1, 86, 1028, 693}},
        {1280, 770, false, {1, 86, 1278, 743}},
        {1280, 800, true, {1, 2, 1278, 798}},
        {1920, 1080, true, {1, 2, 1918, 1078}},
    };
    // The right edge is the width less 2 in both modes. The bottom is the height less 27 normally,
    // 720 - 27 = 693, and less 2 in full screen, where the top also moves from 86 to 2.
    for (const auto& c : cases) {
        RECT rect = TabContentRect(c.width, c.height, c.fullScreen);
        EXPECT_EQ(rect.left, c.content.left);
        EXPECT_EQ(rect.top, c.content.top);
        EXPECT_EQ(rect.right, c.content.right) << c.width;
        EXPECT_EQ(rect.bottom, c.content.bottom) << c.height;
    }
    // A web tab: from 1 (or 231 beside the games panel) to the window's width - 1.
    const RECT content = TabContentRect(1030, 720, false);
    RECT plain = WebTabRect(content, 1030, false);
    EXPECT_EQ(plain.left, 1);
    // 1 + 1028 = 1029, one pixel beyond the content rectangle's right edge of 1028; top and bottom
    // are the content's own.
    EXPECT_EQ(plain.right - plain.left, 1028);
    EXPECT_EQ(plain.top, 86);
    EXPECT_EQ(plain.bottom, 693);
    RECT beside = WebTabRect(content, 1030, true);
    EXPECT_EQ(beside.left, 231);
    // 231 + 798 = 1029 again: the panel moves the left edge only.
    EXPECT_EQ(beside.right - beside.left, 798);
}

TEST(TabStripModel, FindIsExactAndSelectTakesTheSelectionFromTheOthers) {
    CTabStrip strip;
    strip.Add(Tab(L"http://client.velgame.cn/client/index/", kTabWebPage, 1));
    strip.Add(Tab(L"http://bbs.velgame.cn/forum-287-1.html", kTabWebPage, 1));
    // Both tabs were added as selected; adding the second cleared the first, so at most one flag
    // is set.
    EXPECT_EQ(SelectedFlags(strip), (std::vector<int>{0, 1}));
    EXPECT_EQ(strip.TabCount(), 2);
    EXPECT_EQ(strip.Find(L"http://bbs.velgame.cn/forum-287-1.html"), 1);
    EXPECT_EQ(strip.Find(L"http://BBS.velgame.cn/forum-287-1.html"), -1);
    EXPECT_EQ(strip.Find(L"http://bbs.velgame.cn/forum-287-1.html/"), -1);
    // An unselected tab leaves the selection where it is.
    strip.Add(Tab(L"http://c.cn/", kTabWebPage, 0));
    EXPECT_EQ(SelectedFlags(strip), (std::vector<int>{0, 1, 0}));
    strip.Select(0);
    EXPECT_EQ(SelectedFlags(strip), (std::vector<int>{1, 0, 0}));
    // An index of -1 matches no tab and so clears the selection.
    strip.Select(-1);
    EXPECT_EQ(SelectedFlags(strip), (std::vector<int>{0, 0, 0}));
}

TEST(TabStripModel, RemovingHandsTheSelectionLeftAndNeverTakesTheGameCentre) {
    const struct {
        const char* what;
        int selected, removed;
        std::vector<int> flagsAfter;
    } cases[] = {
        {"selected last tab", 3, 3, {0, 0, 1}},
        {"selected middle tab", 2, 2, {0, 1, 0}},
        {"selected second tab: the game centre comes forward", 1, 1, {1, 0, 0}},
        {"unselected tab keeps the selection", 3, 1, {0, 0, 1}},
        {"nothing selected stays so", -1, 2, {0, 0, 0}},
    };
    // The flags are those of the three tabs that remain. With tab 3 selected and tab 1 removed,
    // the selected tab moves down to index 2, giving 0, 0, 1; only removing the selected tab
    // passes the selection to its left neighbour.
    for (const auto& c : cases) {
        CTabStrip strip;
        for (int i = 0; i < 4; ++i) {
            strip.Add(Tab(i == 0 ? L"centre" : L"page", kTabWebPage, i == c.selected, FakeWindow(i)));
        }
        strip.Layout(1030);
        const int rightBefore = strip.StripRect().right;
        stTabItem removed;
        ASSERT_TRUE(strip.Remove(c.removed, &removed)) << c.what;
        // The removed tab is handed out with its child window, by which the caller can still reach
        // that window once the strip has dropped the tab.
        EXPECT_EQ(removed.child, FakeWindow(c.removed)) << c.what;
        EXPECT_EQ(strip.TabCount(), 3) << c.what;
        EXPECT_EQ(SelectedFlags(strip), c.flagsAfter) << c.what;
        // Remove itself pulls the right edge in by one tab's width; no new Layout has run here.
        EXPECT_EQ(strip.StripRect().right, rightBefore - strip.OtherTabWidth()) << c.what;
    }
    CTabStrip strip;
    strip.Add(Tab(L"centre", kTabWebPage, 1));
    strip.Add(Tab(L"page", kTabWebPage, 0));
    // Index 0 is refused although it exists, and 2 is the first index past the end of this two-tab
    // strip.
    for (int bad : {0, -1, 2, 100}) EXPECT_FALSE(strip.Remove(bad)) << bad;
    EXPECT_EQ(strip.TabCount(), 2);
}

TEST(TabStripModel, ClearingCloseHoverSkipsTheGameCentreAndReportsWhatToRepaint) {
    CTabStrip strip;
    for (int i = 0; i < 4; ++i) strip.Add(Tab(L"u", kTabWebPage, i == 0));
    strip.Layout(1030);
    // Copied after Layout, so the positions go back in with SetTabs and the repaint rectangle can
    // be checked against them.
    std::vector<stTabItem> tabs = strip.Tabs();
    tabs[0].closeHover = 1;
    tabs[2].closeHover = 1;
    strip.SetTabs(tabs);
    std::vector<RECT> repaint = strip.ClearCloseHover();
    ASSERT_EQ(repaint.size(), 1u);
    // The rectangle covers the whole tab, not just its close box.
    EXPECT_EQ(repaint[0].left, strip.Tabs()[2].x);
    EXPECT_EQ(repaint[0].right, strip.Tabs()[2].x + strip.Tabs()[2].width);
    EXPECT_EQ(repaint[0].top, 22);
    EXPECT_EQ(repaint[0].bottom, 50);
    EXPECT_EQ(strip.Tabs()[2].closeHover, 0);
    EXPECT_EQ(strip.Tabs()[0].closeHover, 1);
    // The first call cleared tab 2, and tab 0, still lit, is not reported, so nothing is left to
    // repaint.
    EXPECT_TRUE(strip.ClearCloseHover().empty());
}

TEST(TabStripModel, PlayerLookupsSkipTheGameCentreHiddenAndWindowlessTabs) {
    CTabStrip strip;
    strip.Add(Tab(L"centre", kTabPlayer, 0, FakeWindow(0)));  // never a player, whatever its kind
    strip.Add(Tab(L"page", kTabWebPage, 0, FakeWindow(1)));
    strip.Add(Tab(L"hidden game", kTabPlayer, 0, FakeWindow(2)));
    strip.Add(Tab(L"no window", kTabPlayer, 1, nullptr));
    strip.Add(Tab(L"game", kTabPlayer, 0, FakeWindow(4)));
    // Visibility is asked through a function passed in, so the test can hide a window of its
    // choice without creating one.
    auto visibleExcept = [](HWND hidden) { return [hidden](HWND window) { return window != hidden; }; };
    EXPECT_EQ(strip.FirstVisiblePlayer(visibleExcept(nullptr)), 2);
    // Here the test function would call even a null window visible, so tab 3 is passed over purely
    // for having no window.
    EXPECT_EQ(strip.FirstVisiblePlayer(visibleExcept(FakeWindow(2))), 4);
    EXPECT_EQ(strip.FirstVisiblePlayer([](HWND) { return false; }), -1);

    // The selected tab without a window is passed over.
    EXPECT_EQ(strip.FirstSelectedWithChild(), -1);
    strip.Select(4);
    EXPECT_EQ(strip.FirstSelectedWithChild(), 4);

    strip.ToggleSound(4);
    // A tab starts with its sound on, so the first toggle turns it off.
    EXPECT_EQ(strip.Tabs()[4].soundOn, 0);
    strip.ToggleSound(4);
    EXPECT_EQ(strip.Tabs()[4].soundOn, 1);
    strip.ToggleSound(9);  // out of range: nothing
}
