// The main window's sign-in windows: the login and activation dialog,
// the daily check-in and the activity pop-up. The dialogs run through the
// dialog seam; what they leave in the client state decides what follows.

#include "shell/ClientState.h"
#include "shell/MainWnd.h"
#include "shell/PortalHosts.h"
#include "shell/SignInRules.h"
#include "shell/common/IniFile.h"

void CMainWnd::ShowSignInDialog() {
    m_seams.showPortalDialog(*this, PortalDialog::kCheckIn, PortalHosts::FromSettings().CheckInAddress());
    if (m_state.SignInDone()) CallGamesPanelRefresh();
}

void CMainWnd::ShowActivationDialog() {
    m_bActivityShown = 1;
    m_seams.showPortalDialog(*this, PortalDialog::kActivation,
                             ActivationAddress(PortalHosts::FromSettings()));
    if (!m_state.AccountBound()) return;
    CIniFile(m_state.IniPath()).WriteString(L"username", m_state.UserName());
    CallGamesPanelRefresh();
    // The activation button goes with the next paint.
    InvalidateRect(RECT{0, kSignInBandTop, m_nWidth, kSignInBandBottom}, TRUE);
}

void CMainWnd::CloseActivityPopup() {}

void CMainWnd::ShowActivityPopup() {}

void CMainWnd::MoveActivityPopup() {}

void ClosePopups() {}

void SignalActivityClose() {
    if (g_pMainWnd && g_pMainWnd->m_pActivity) g_pMainWnd->SetTimer(IDT_ACTIVITY_CLOSE, kActivityCloseMs);
}

bool CMainWnd::IsActivityPopupOpen() const {
    return m_pActivity != nullptr;
}
