/*
 * Keeps the tabs in strip order and answers which tab or close box a point falls on. Hit tests
 * work from each tab's own x and width, while Contains uses the strip rectangle, whose right edge
 * the owner sets separately. Hover and click change the marks inside the tabs and report whether
 * anything changed, so the caller knows when to act.
 */
#include "shell/TabStrip.h"

#include "shell/MainWndLayout.h"

void CTabStrip::SetTabs(std::vector<stTabItem> tabs) {
    m_tabs = std::move(tabs);
    m_nTabCount = static_cast<int>(m_tabs.size());
}

void CTabStrip::Clear() {
    m_tabs.clear();
    m_nTabCount = 0;
}

bool CTabStrip::Contains(POINT point) const {
    return PointInRect(m_rcTabStrip, point);
}

TabHit CTabStrip::HitTest(POINT point) const {
    TabHit hit;
    for (size_t index = 0; index < m_tabs.size(); ++index) {
        const stTabItem& tab = m_tabs[index];
        if (!PointInRect(TabRect(tab.x, tab.width), point)) continue;
        // The close box counts only within its tab, and the first matching tab ends the search.
        hit.index = static_cast<int>(index);
        hit.onCloseBox = PointInRect(TabCloseBoxRect(tab.x, tab.width), point);
        break;
    }
    return hit;
}

bool CTabStrip::UpdateCloseHover(POINT point) {
    bool changed = false;
    for (stTabItem& tab : m_tabs) {
        int closeHover = 0;
        if (PointInRect(TabRect(tab.x, tab.width), point)) {
            closeHover = PointInRect(TabCloseBoxRect(tab.x, tab.width), point) ? 1 : 0;
        }
        // Tabs the point has left are reset to 0 here too, so leaving a close box also reports a
        // change.
        if (tab.closeHover != closeHover) {
            tab.closeHover = closeHover;
            changed = true;
        }
    }
    return changed;
}

int CTabStrip::Click(POINT point) {
    int newlySelected = 0;
    int deselected = -1;
    for (size_t index = 0; index < m_tabs.size(); ++index) {
        stTabItem& tab = m_tabs[index];
        const bool inTab = PointInRect(TabRect(tab.x, tab.width), point);
        if (inTab && !tab.selected) {
            tab.selected = 1;
            ++newlySelected;
        } else if (!inTab && tab.selected) {
            tab.selected = 0;
            // Kept for the undo below. With tab 0 selected, a click on tab 2 moves the selection
            // and returns 1; a click in a gap clears tab 0, restores it and returns 0.
            deselected = static_cast<int>(index);
        }
    }
    // A click between or after the tabs keeps the selection.
    if (newlySelected == 0 && deselected >= 0) m_tabs[deselected].selected = 1;
    return newlySelected;
}

int CTabStrip::ClosableTabAt(POINT point) const {
    for (size_t index = 0; index < m_tabs.size(); ++index) {
        const stTabItem& tab = m_tabs[index];
        if (!PointInRect(TabRect(tab.x, tab.width), point) ||
            !PointInRect(TabCloseBoxRect(tab.x, tab.width), point)) {
            continue;
        }
        return index >= 1 ? static_cast<int>(index) : -1;
    }
    return -1;
}

bool CTabStrip::SelectFirst() {
    if (m_tabs.empty()) return false;
    m_tabs[0].selected = 1;
    return true;
}

// The pointer leads into m_tabs, so it must not be kept across SetTabs or Clear.
const stTabItem* CTabStrip::Selected() const {
    for (const stTabItem& tab : m_tabs) {
        if (tab.selected) return &tab;
    }
    return nullptr;
}
