// The main window's advertisement in the screen corner and the bar shown
// at the top of the screen in full screen: the windows the timer handler
// opens, moves and closes, and the links clicked in the advertisement.

#include <memory>

#include "shell/ads/AdvLogic.h"
#include "shell/ads/AdvWnd.h"
#include "shell/fullscreen/FullDlg.h"
#include "shell/mainwnd/MainWnd.h"

namespace {

// A clicked advertisement is closed this long after the click.
constexpr UINT kAdvertEndMs = 100;

}  // namespace

bool CMainWnd::IsAdvertWindowOpen() const {
    return m_pAdvWnd != nullptr;
}

void CMainWnd::OpenAdvertWindow(const CString& url, const CString& img, const CString& pos) {
    if (m_pAdvWnd) return;
    AdvWndActions actions;
    actions.followLink = [this](const AdLinkRoute& route, const CString& url) {
        RunAfterEvent([this, route, url] { FollowAdLink(route, url); });
    };
    // Only the open advertisement may ask: with none open the same tick
    // would fetch a new list instead.
    actions.end = [this] {
        if (m_pAdvWnd) SetTimer(IDT_ADS, kAdvertEndMs);
    };
    auto advert = std::make_unique<CAdvWnd>(*this, std::move(actions), url, img, pos);
    // Set before the window is made: its page may end it from inside Create.
    m_pAdvWnd = advert.get();
    if (!advert->Create()) {
        m_pAdvWnd = nullptr;
        return;
    }
    advert.release();
}

void CMainWnd::FollowAdLink(const AdLinkRoute& route, const CString& url) {
    switch (route.action) {
        case AdLinkAction::kOpenGame:
            OpenGameWindow(route.gameId, route.serverId, 0);
            break;
        case AdLinkAction::kShellOpen:
            m_seams.shellOpen(url, CString(), CString(), SW_SHOWNORMAL);
            break;
        case AdLinkAction::kDrop:
            break;
    }
    // The advertisement may have been closed meanwhile (its close button,
    // in the loop of a box the link opened).
    if (m_pAdvWnd) SetTimer(IDT_ADS, kAdvertEndMs);
}

void CMainWnd::CloseAdvertWindow() {
    if (!m_pAdvWnd) return;
    // Cleared first: nothing reached from the close can see a window half gone.
    CAdvWnd* advert = m_pAdvWnd;
    m_pAdvWnd = nullptr;
    advert->DestroyWindow();
    delete advert;
}

bool CMainWnd::ShowFullScreenBar() {
    auto bar = std::make_unique<CFullDlg>(*this, m_fullScreen);
    // Full screen works without the bar: Esc and F11 in the main window still leave.
    if (!bar->Create()) return false;
    RECT main = {};
    GetWindowRect(&main);
    bar->MoveWindow((::GetSystemMetrics(SM_CXSCREEN) - CFullScreenMode::kBarWidth) / 2, main.top + 25,
                    CFullScreenMode::kBarWidth, CFullScreenMode::kBarHeight, TRUE);
    bar->ShowWindow(SW_SHOW);
    m_fullScreen.SetBar(bar.release());
    return true;
}

void CMainWnd::CloseFullScreenBar() {
    CFullDlg* bar = m_fullScreen.Bar();
    if (!bar) return;
    // Cleared first: nothing reached from the close can see a bar half gone.
    m_fullScreen.SetBar(nullptr);
    m_fullScreen.SetBarHover(false);
    if (bar->IsWindow()) bar->SendMessage(WM_CLOSE);
    delete bar;
}

bool CMainWnd::HasFullScreenBar() const {
    return m_fullScreen.Bar() != nullptr;
}

void CMainWnd::PlaceFullScreenBar(const RECT& screenRect) {
    CFullDlg* bar = m_fullScreen.Bar();
    if (!bar) return;
    if (!bar->IsWindowVisible()) bar->ShowWindow(SW_SHOW);
    bar->MoveWindow(screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                    screenRect.bottom - screenRect.top, TRUE);
}

void CMainWnd::HideFullScreenBar() {
    if (CFullDlg* bar = m_fullScreen.Bar()) bar->ShowWindow(SW_HIDE);
}
