#pragma once
// The main window's tab strip as a model without a window: the tabs in
// strip order, which tab and close box a point falls on, selection by click
// and the close box's hover. The window repaints and closes; the painter
// (TabStripPainter) draws it.

#include <windows.h>

#include <functional>
#include <vector>

#include "shell/host/TabItem.h"

// Where the strip starts, and the width of the game-centre tab, the widest
// any tab gets.
constexpr int kTabStripLeft = 109;
constexpr int kFirstTabWidth = 109;
constexpr int kMinTabWidth = 20;

// The strip's right edge and the width of every tab but the first, for a
// number of tabs in a window of a width. The strip grows by 109 pixels a tab
// up to 109 pixels before the window's edge, and is cut so that the tabs
// share it evenly; the other tabs get 20 to 109 pixels, so very many tabs
// run past the strip's end. With one tab previousOtherWidth stays (clamped).
struct TabStripLayout {
    int stripRight = 0;
    int otherTabWidth = 0;
};
TabStripLayout ComputeTabStripLayout(int tabCount, int windowWidth, int previousOtherWidth);

struct TabHit {
    int index = -1;           // the first tab holding the point, -1 for none
    bool onCloseBox = false;  // the point is on that tab's close box as well
};

class CTabStrip {
public:
    const std::vector<stTabItem>& Tabs() const { return m_tabs; }
    void SetTabs(std::vector<stTabItem> tabs);
    // Removes every tab.
    void Clear();
    int TabCount() const { return m_nTabCount; }
    int OtherTabWidth() const { return m_nOtherTabWidth; }

    // (109, 22, right, 50); the right edge follows the last tab.
    const RECT& StripRect() const { return m_rcTabStrip; }
    void SetStripRight(int right) { m_rcTabStrip.right = right; }
    bool Contains(POINT point) const;

    TabHit HitTest(POINT point) const;
    // The mouse over the strip: each tab's close box lights while the point
    // is on it. True when any tab changed.
    bool UpdateCloseHover(POINT point);
    // A click in the strip selects the tab under it; a click between or
    // after the tabs keeps the selection. Returns how many tabs the click
    // newly selected.
    int Click(POINT point);
    // The tab whose close box a release at the point closes, or -1. The
    // game-centre tab (index 0) is never closed.
    int ClosableTabAt(POINT point) const;
    // Brings the game-centre tab forward; false without tabs.
    bool SelectFirst();
    // The selected tab, or null.
    const stTabItem* Selected() const;

    // The tab whose key is exactly url, or -1.
    int Find(const CString& url) const;
    // Selects the tab at index and deselects every other; -1 deselects all.
    void Select(int index);
    // Appends a tab; a selected one takes the selection from the others.
    void Add(const stTabItem& tab);
    // Removes the tab at index (1 or later: the game-centre tab stays) and
    // returns it; a selected tab hands the selection to its left neighbour.
    // The strip's right edge moves left by one tab. False for a bad index.
    bool Remove(int index, stTabItem* removed = nullptr);
    // Places the tabs for a window width (ComputeTabStripLayout).
    void Layout(int windowWidth);
    // Clears the close-box hover of every tab; the rectangles to repaint.
    std::vector<RECT> ClearCloseHover();
    // The first selected tab with a window, or -1.
    int FirstSelectedWithChild() const;
    // The first player tab from index 1 whose window isVisible says is on screen, or -1.
    int FirstVisiblePlayer(const std::function<bool(HWND)>& isVisible) const;
    // The selected tab's index, or -1.
    int SelectedIndex() const;
    // Gives a tab a new title; false for a bad index.
    bool SetTitle(int index, const CString& title);
    // Flips a tab's sound flag.
    void ToggleSound(int index);

private:
    std::vector<stTabItem> m_tabs;
    int m_nTabCount = 0;
    int m_nOtherTabWidth = 0;
    RECT m_rcTabStrip = {109, 22, 0, 50};
};
