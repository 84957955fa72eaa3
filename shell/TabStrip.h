#pragma once
// The main window's tab strip as a model without a window: the tabs in
// strip order, which tab and close box a point falls on, selection by click
// and the close box's hover. The window repaints and closes; the painter
// (TabStripPainter) draws it.

#include <windows.h>

#include <vector>

#include "shell/TabItem.h"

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

private:
    std::vector<stTabItem> m_tabs;
    int m_nTabCount = 0;
    int m_nOtherTabWidth = 0;
    RECT m_rcTabStrip = {109, 22, 0, 50};
};
