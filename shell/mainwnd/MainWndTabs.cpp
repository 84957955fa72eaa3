// Tabs and toolbar actions of the main window. The strip's arithmetic is the
// tab-strip model's; here the window shows, hides, moves and closes the tab
// windows and sends the players their commands. The tools the toolbar opens
// (capture, repair, sign-in, activation) arrive with their own code.

#include <memory>

#include "shell/capture/CatchScreen.h"
#include "shell/mainwnd/MainWnd.h"
#include "shell/message/Message.h"
#include "portal/servers/PortalHosts.h"
#include "shell/tabs/TabWindows.h"
#include "shell/common/CopyData.h"
#include "shell/common/PortalUrl.h"
#include "shell/common/Settings.h"

namespace {

const wchar_t kServiceTitle[] = L"\u5728\u7ebf\u5ba2\u670d";  // "在线客服"
const wchar_t kServicePath[] = L"/kefu.html";
// The toolbar band, whose faces follow the selected tab.
constexpr int kToolbarTop = 40;
constexpr int kToolbarBottom = 90;

// The first player tab on screen (the game-centre tab never is one), or -1.
int FirstVisiblePlayer(const CTabStrip& strip) {
    return strip.FirstVisiblePlayer([](HWND child) { return ::IsWindowVisible(child) != FALSE; });
}

// Sends the first visible player a command; the tab's index when it took it, else -1.
int SendToVisiblePlayer(const CTabStrip& strip, ULONG_PTR command) {
    const int index = FirstVisiblePlayer(strip);
    if (index < 0) return -1;
    return SendPlayerCommand(command, L"1", strip.Tabs()[index].child) ? index : -1;
}

}  // namespace

int CMainWnd::OpenTab(const CString& url, int kind, const CString& title, int select) {
    // Pages and players hand URLs in here: a file, a share or a script never
    // becomes a tab or a player.
    if ((kind != kTabWebPage && kind != kTabPlayer) || !IsWebUrl(url)) return 1;

    const int open = m_tabStrip.Find(url);
    if (open >= 0) {
        m_tabStrip.Select(open);
        LayoutTabs();
        return 1;
    }

    if (kind == kTabPlayer) {
        // Nothing stays selected until the player's tab arrives; a player
        // that never comes gives the selection back.
        const int before = m_tabStrip.SelectedIndex();
        m_tabStrip.Select(-1);
        LaunchPlayer(url, 0, before);
        return 1;
    }

    GetTabContentRect();
    const PortalHosts hosts = PortalHosts::FromSettings();
    const bool leftPanel = IsIndexUrl(url, hosts);
    WebTabRequest request;
    request.url = url;
    request.rect = WebTabRect(m_rcContent, m_nWidth, leftPanel);
    // The chat page's scripts raise error boxes the user cannot act on.
    request.silent = url == hosts.ServiceChatAddress();
    HWND child = m_windows.CreateWebTab(*this, request);
    // A web tab that could not be made is no tab: nothing to select or keep.
    if (!child || !::IsWindow(child)) return 1;
    const RECT& rect = request.rect;
    ::MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    AddTab(url, child, title, kTabWebPage, select, leftPanel ? 1 : 0);
    return 1;
}

void CMainWnd::AddTab(const CString& url, HWND child, const CString& title, int kind, int select,
                      int leftPanel) {
    if (!child) return;
    stTabItem tab;
    tab.url = url;
    tab.title = title;
    tab.kind = kind;
    tab.child = child;
    // During the first run the guide picture stays in front of every tab.
    tab.selected = (select && m_state.Num() != 0) ? 1 : 0;
    tab.leftPanel = leftPanel ? 1 : 0;
    m_tabStrip.Add(tab);
    LayoutTabs();
    if (kind != kTabPlayer) {
        // The page's title arrives later; one repaint brings it to the tab.
        SetTimer(IDT_TAB_REPAINT, kTabRepaintMs);
    } else if (!m_state.AccountBound() && !m_bActivityShown) {
        SetTimer(IDT_ACTIVITY, kActivityDelayMs);
    }
}

void CMainWnd::LayoutTabs() {
    if (m_tabStrip.TabCount() == 0) return;
    m_tabStrip.Layout(m_nWidth);
    bool panelBeside = false;
    for (const stTabItem& tab : m_tabStrip.Tabs()) {
        ShowTabWindow(tab.child, tab.selected != 0);
        if (!tab.selected) continue;
        if (tab.leftPanel) panelBeside = true;
        // The sign-in button blinks while a game is in front.
        if (tab.kind == kTabWebPage) KillTimer(IDT_SIGNIN_BLINK);
        if (tab.kind == kTabPlayer) SetTimer(IDT_SIGNIN_BLINK, kSignInBlinkMs);
    }
    ShowGamesPanel(panelBeside);
    if (m_pActivity) CloseActivityPopup();
    const RECT& strip = m_tabStrip.StripRect();
    InvalidateRect(RECT{strip.left, strip.top, strip.right + 20, strip.bottom});
    InvalidateRect(RECT{0, kToolbarTop, m_nWidth, kToolbarBottom});
}

int CMainWnd::CloseTab(int index, stTabItem) {
    stTabItem removed;
    if (!m_tabStrip.Remove(index, &removed)) return 1;
    CloseTabWindow(removed.child);
    if (removed.kind == kTabPlayer) m_players.Forget(removed.child);
    return 1;
}

void CMainWnd::ClearTabCloseHover() {
    for (const RECT& rect : m_tabStrip.ClearCloseHover()) InvalidateRect(rect);
}

void CMainWnd::GetTabContentRect() {
    RECT client = {};
    GetClientRect(&client);
    m_rcContent = TabContentRect(client.right, client.bottom, m_fullScreen.IsOn());
}

void CMainWnd::RefreshCurrentTab() {
    const int index = m_tabStrip.FirstSelectedWithChild();
    if (index < 0) return;
    const stTabItem& tab = m_tabStrip.Tabs()[index];
    if (tab.kind == kTabWebPage) {
        RefreshWebTab(tab.child);
        if (tab.leftPanel) ReloadGamesPanel();
    } else if (tab.kind == kTabPlayer && ::IsWindowVisible(tab.child)) {
        SendPlayerCommand(CD_PLAYER_REFRESH, L"1", tab.child);
    }
}

void CMainWnd::ToggleMute() {
    const int index = SendToVisiblePlayer(m_tabStrip, CD_PLAYER_MUTE);
    // A player that did not take the command keeps its sound, and the button its face.
    if (index < 0) return;
    m_tabStrip.ToggleSound(index);
    InvalidateRect(RECT{0, kToolbarTop, m_nWidth, kToolbarBottom});
}

void CMainWnd::RequestPlayerShortcut() {
    SendToVisiblePlayer(m_tabStrip, CD_PLAYER_SHORTCUT);
}

void CMainWnd::RequestPayPage() {
    SendToVisiblePlayer(m_tabStrip, CD_PLAYER_PAY);
}

void CMainWnd::RequestNewbieCard() {
    SendToVisiblePlayer(m_tabStrip, CD_PLAYER_NEWBIE_CARD);
}

void CMainWnd::StartScreenCapture() {
    // One capture at a time: the button does nothing while one is open.
    if (m_pCapture) return;
    auto capture = std::make_unique<CCatchScreen>(*this, m_captureSeams, this);
    if (!capture->Create()) return;
    capture->ShowWindow(SW_SHOW);
    m_pCapture = capture.release();
}

void CMainWnd::OnMenuCustomerService() {
    if (IsIconic()) {
        ShowWindow(SW_RESTORE);
    } else if (!IsWindowVisible()) {
        ShowWindow(SW_SHOWNORMAL);
        ::SetForegroundWindow(m_hWnd);
    }
    OpenTab(GetHostUrl(HostRole::kPortal, kServicePath), kTabWebPage, kServiceTitle, 1);
}

void CMainWnd::EnterFullScreen() {
    // A second press would save the full-screen rectangle as the one to go back to.
    if (m_fullScreen.IsOn()) return;
    if (m_pActivity) SetTimer(IDT_ACTIVITY_CLOSE, kActivityCloseMs);
    GetWindowRect(&m_rcRestore);
    m_fullScreen.Enter();
    // The move's WM_SIZE lays the tab windows out for full screen.
    MoveWindow(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), TRUE);
    CloseFullScreenBar();
    if (ShowFullScreenBar()) SetTimer(IDT_FULLBAR_HIDE, kFullBarHideMs);
}

void CMainWnd::LeaveFullScreen() {
    if (!m_fullScreen.IsOn()) return;
    CloseFullScreenBar();
    KillTimer(IDT_FULLBAR_HIDE);
    m_fullScreen.Leave();
    MoveWindow(m_rcRestore.left, m_rcRestore.top, m_rcRestore.right - m_rcRestore.left,
               m_rcRestore.bottom - m_rcRestore.top, TRUE);
}

void ShowSettingsDialog(IClientHost& host) {
    CMessage box(host, host.State());
    box.SetMessage(kMessageModeSettings, CString(), kMessageStyleWithLink, CString());
    box.DoModal();
}
