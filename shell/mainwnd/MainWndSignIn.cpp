// The main window's sign-in windows: the login and activation dialog,
// the daily check-in and the activity pop-up. The dialogs are the
// application object's to make; what they leave in the client state decides
// what follows.

#include <memory>

#include "portal/signin/Active.h"
#include "shell/host/ClientState.h"
#include "shell/mainwnd/MainWnd.h"
#include "portal/servers/PortalHosts.h"
#include "portal/signin/SignInRules.h"
#include "shell/common/IniFile.h"

void CMainWnd::ShowSignInDialog() {
    ShowPortalDialog(PortalDialog::kCheckIn, PortalHosts::FromSettings().CheckInAddress());
    if (m_state.SignInDone()) CallGamesPanelRefresh();
}

void CMainWnd::ShowPortalDialog(PortalDialog dialog, const CString& url) {
    m_windows.ShowPortalDialog(*this, dialog, url);
}

void CMainWnd::ShowActivationDialog() {
    m_bActivityShown = 1;
    ShowPortalDialog(PortalDialog::kActivation, ActivationAddress(PortalHosts::FromSettings()));
    if (!m_state.AccountBound()) return;
    CIniFile(m_state.IniPath()).WriteString(kUserNameKey, m_state.UserName());
    CallGamesPanelRefresh();
    // The activation button goes with the next paint.
    InvalidateRect(RECT{0, kSignInBandTop, m_nWidth, kSignInBandBottom}, TRUE);
}

namespace {

// Where the activity pop-up stands over the main window, from its top-left
// corner; kept when the main window moves.
constexpr int kActivityOffsetX = 117;
constexpr int kActivityOffsetY = 79;

}  // namespace

void CMainWnd::CloseActivityPopup() {
    if (!m_pActivity) return;
    // Cleared first: nothing reached from the close can see a pop-up half gone.
    CActive* popup = m_pActivity;
    m_pActivity = nullptr;
    popup->Close();
    delete popup;
}

void CMainWnd::ShowActivityPopup() {
    if (m_pActivity || m_bActivityShown || !IsWindowVisible()) return;
    m_bActivityShown = 1;
    auto popup = std::make_unique<CActive>(*this);
    if (!popup->Create()) return;
    m_pActivity = popup.release();
    RECT window = {};
    GetWindowRect(&window);
    m_pActivity->SetWindowPos(nullptr, window.left + kActivityOffsetX, window.top + kActivityOffsetY,
                              CActive::kWidth, CActive::kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    m_pActivity->ShowWindow(SW_SHOW);
}

void CMainWnd::MoveActivityPopup() {
    if (!m_pActivity) return;
    // The offset it opened at, not another: the pop-up must not jump.
    RECT window = {};
    GetWindowRect(&window);
    m_pActivity->SetWindowPos(nullptr, window.left + kActivityOffsetX, window.top + kActivityOffsetY, 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainWnd::ClosePopups() {
    CloseActivityPopup();
}

void CMainWnd::SignalActivityClose() {
    if (m_pActivity) SetTimer(IDT_ACTIVITY_CLOSE, kActivityCloseMs);
}

bool CMainWnd::IsActivityPopupOpen() const {
    return m_pActivity != nullptr;
}
