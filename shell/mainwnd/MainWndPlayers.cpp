// The main window's side of its players' reports: a started player's window
// becomes a tab (1000), its page's title the tab's text (1001), and a player
// that ends without reporting gives back the selection its launch cleared.

#include "shell/mainwnd/MainWnd.h"
#include "portal/routing/NewWindowRoute.h"
#include "shell/common/CopyData.h"

namespace {

// Where a tab's text stands in the main window, from top to bottom.
constexpr int kTabTextTop = 22;
constexpr int kTabTextBottom = 50;

bool IsDirectChildOf(HWND window, HWND parent) {
    return ::GetAncestor(window, GA_PARENT) == parent;
}

}  // namespace

void CMainWnd::OnPlayerCreated(const CString& text) {
    const CopyDataParts parts = SplitCopyDataText(text, L',');
    HWND window = ParseHandleText(parts.left);
    // Only a window of a player this client started, standing in the tab
    // area and in no tab yet: any other is left exactly as it is.
    if (!window || !IsDirectChildOf(window, m_hWnd)) return;
    for (const stTabItem& tab : m_tabStrip.Tabs()) {
        if (tab.child == window) return;
    }
    CString tabKey;
    if (!m_players.Claim(window, parts.right, tabKey)) return;
    AddTab(tabKey, window, kLoadingTitle, kTabPlayer, 1, 0);
}

void CMainWnd::OnPlayerTitle(const CString& text) {
    const CopyDataParts parts = SplitCopyDataText(text, L',');
    HWND window = ParseHandleText(parts.left);
    if (!window) return;
    const std::vector<stTabItem>& tabs = m_tabStrip.Tabs();
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].child != window || tabs[i].kind != kTabPlayer) continue;
        m_tabStrip.SetTitle(static_cast<int>(i), parts.right);
        const stTabItem& tab = m_tabStrip.Tabs()[i];
        InvalidateRect(RECT{tab.x, kTabTextTop, tab.x + tab.width, kTabTextBottom});
        return;
    }
}

void CMainWnd::OnPlayerWatchTimer() {
    for (int selection : m_players.TakeEndedBeforeReport()) RestoreSelection(selection);
    if (!m_players.AnyWaiting()) KillTimer(IDT_PLAYER_WATCH);
}

void CMainWnd::RestoreSelection(int index) {
    // The user may have picked a tab meanwhile: that choice stands.
    if (index < 0 || index >= m_tabStrip.TabCount() || m_tabStrip.SelectedIndex() >= 0) return;
    m_tabStrip.Select(index);
    LayoutTabs();
}
