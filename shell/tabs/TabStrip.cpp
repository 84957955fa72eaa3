/*
 * Holds the tabs in strip order and works out where they lie, which one a point falls on and which
 * one is selected. Adding or replacing tabs leaves their positions alone, so Layout has to run
 * before the hit tests give meaningful answers. Layout takes the strip's right edge and the tab
 * width from ComputeTabStripLayout and writes x and width into each tab; the mouse methods rebuild
 * their rectangles from these two fields. The tab count is stored beside the list and is set again
 * wherever the list changes.
 */
#include "shell/tabs/TabStrip.h"

#include <algorithm>

#include "shell/host/MainWndLayout.h"

// With 3 tabs in a 1000 pixel window the right edge starts at min(440, 891) = 440; the span of 331
// loses its remainder 1, giving 439, and (439 - 218) / 2 = 110 is clamped to 109. With 10 tabs at
// 800 pixels the edge goes from 691 to 689, and the other tabs get 471 / 9 = 52 pixels.
TabStripLayout ComputeTabStripLayout(int tabCount, int windowWidth, int previousOtherWidth) {
    TabStripLayout layout;
    layout.otherTabWidth = previousOtherWidth;
    if (tabCount <= 0) return layout;
    int right = std::min(tabCount * kFirstTabWidth + kTabStripLeft + 4, windowWidth - kFirstTabWidth);
    // The tabs share the strip evenly; the remainder is cut off.
    const int span = right - kTabStripLeft;
    // A window of 218 pixels or less leaves no span, and a negative remainder would push the edge
    // to the right.
    if (span > 0) right -= span % tabCount;
    if (tabCount > 1) layout.otherTabWidth = (right - kTabStripLeft - kFirstTabWidth) / (tabCount - 1);
    layout.otherTabWidth = std::clamp(layout.otherTabWidth, kMinTabWidth, kFirstTabWidth);
    layout.stripRight = right;
    return layout;
}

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
        // Compared with the old flag, so that a mouse move within the same close box returns false
        // and needs no repaint.
        if (tab.closeHover != closeHover) {
            tab.closeHover = closeHover;
            changed = true;
        }
    }
    return changed;
}

// Goes through all tabs in one pass, since the old selection may lie before or after the new one.
// A click on the tab already selected changes nothing and returns 0.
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

// The pointer refers into the tab list, so adding, removing or replacing tabs makes it invalid.
const stTabItem* CTabStrip::Selected() const {
    for (const stTabItem& tab : m_tabs) {
        if (tab.selected) return &tab;
    }
    return nullptr;
}

int CTabStrip::Find(const CString& url) const {
    for (size_t index = 0; index < m_tabs.size(); ++index) {
        if (m_tabs[index].url == url) return static_cast<int>(index);
    }
    return -1;
}

void CTabStrip::Select(int index) {
    for (size_t i = 0; i < m_tabs.size(); ++i) m_tabs[i].selected = static_cast<int>(i) == index ? 1 : 0;
}

void CTabStrip::Add(const stTabItem& tab) {
    // Done before the append, so that the new tab keeps its own flag.
    if (tab.selected) Select(-1);
    m_tabs.push_back(tab);
    m_nTabCount = static_cast<int>(m_tabs.size());
}

// An index of 1 or more guarantees a left neighbour to take the selection. The remaining tabs keep
// their old x until the next Layout, which also works out the right edge anew.
bool CTabStrip::Remove(int index, stTabItem* removed) {
    if (index < 1 || index >= static_cast<int>(m_tabs.size())) return false;
    const stTabItem tab = m_tabs[index];
    m_tabs.erase(m_tabs.begin() + index);
    m_nTabCount = static_cast<int>(m_tabs.size());
    if (tab.selected) m_tabs[index - 1].selected = 1;
    m_rcTabStrip.right -= m_nOtherTabWidth;
    if (removed) *removed = tab;
    return true;
}

void CTabStrip::Layout(int windowWidth) {
    if (m_tabs.empty()) return;
    const TabStripLayout layout = ComputeTabStripLayout(m_nTabCount, windowWidth, m_nOtherTabWidth);
    m_rcTabStrip.right = layout.stripRight;
    m_nOtherTabWidth = layout.otherTabWidth;
    int x = kTabStripLeft;
    for (size_t index = 0; index < m_tabs.size(); ++index) {
        stTabItem& tab = m_tabs[index];
        tab.width = index == 0 ? kFirstTabWidth : m_nOtherTabWidth;
        tab.x = x;
        // One pixel stays free between neighbours: tabs 109 pixels wide start at 109, 219 and 329.
        x += tab.width + 1;
    }
}

std::vector<RECT> CTabStrip::ClearCloseHover() {
    std::vector<RECT> repaint;
    // The game-centre tab has no close box.
    for (size_t index = 1; index < m_tabs.size(); ++index) {
        stTabItem& tab = m_tabs[index];
        if (!tab.closeHover) continue;
        tab.closeHover = 0;
        repaint.push_back(TabRect(tab.x, tab.width));
    }
    return repaint;
}

int CTabStrip::FirstSelectedWithChild() const {
    for (size_t index = 0; index < m_tabs.size(); ++index) {
        if (m_tabs[index].selected && m_tabs[index].child) return static_cast<int>(index);
    }
    return -1;
}

int CTabStrip::FirstVisiblePlayer(const std::function<bool(HWND)>& isVisible) const {
    // The game-centre tab is never a player.
    for (size_t index = 1; index < m_tabs.size(); ++index) {
        const stTabItem& tab = m_tabs[index];
        // The child is tested first, so isVisible is never called with a null window.
        if (tab.kind == kTabPlayer && tab.child && isVisible(tab.child)) return static_cast<int>(index);
    }
    return -1;
}

void CTabStrip::ToggleSound(int index) {
    if (index < 0 || index >= static_cast<int>(m_tabs.size())) return;
    m_tabs[index].soundOn = m_tabs[index].soundOn ? 0 : 1;
}

int CTabStrip::SelectedIndex() const {
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].selected) return static_cast<int>(i);
    }
    return -1;
}

bool CTabStrip::SetTitle(int index, const CString& title) {
    if (index < 0 || index >= static_cast<int>(m_tabs.size())) return false;
    m_tabs[index].title = title;
    return true;
}
