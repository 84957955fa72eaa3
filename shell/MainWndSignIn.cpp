// The main window's sign-in windows: the login and activation dialog,
// the daily check-in and the activity pop-up.

#include "shell/MainWnd.h"

void CMainWnd::ShowSignInDialog() {}

void CMainWnd::ShowActivationDialog() {}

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
