// Where the main window meets the portal: the session start, player
// processes and their copy-data commands, the pending update, the per-user
// base-info file, partner boxes, the games panel and the activity pop-up.
// Most arrive with the portal's own code; until then they do nothing.

#include "shell/MainWnd.h"
#include "shell/UpdaterStart.h"

#include "portal/UserBaseInfo.h"

void CMainWnd::StartSession(const CString&, const CString&, BOOL) {}

BOOL CMainWnd::OnCopyData(HWND, COPYDATASTRUCT*) {
    return FALSE;
}

bool CMainWnd::OnShowWindow(BOOL, UINT) {
    return false;
}

void CMainWnd::LaunchPendingUpdate() {
    // An installation cut short comes first: the updater puts the folder
    // right (and installs the release again) before anything else runs.
    UpdaterStart start = DecideUpdaterStartFor(m_state.AppDir(), m_state.IniPath());
    if (start.launch) {
        m_seams.launchProcess(m_state.AppDir() + L"Velpatch.exe", start.argument, m_state.AppDir());
        return;
    }
}

void CMainWnd::SetUserBaseInfo() {
    ::SetUserBaseInfo(m_seams.appDataFolder(), m_seams.Identity());
}

void CMainWnd::StartMarloBox() {}

void CMainWnd::StartKimboBox() {}

void CMainWnd::MoveGamesPanel(int) {}

void CMainWnd::CloseGamesPanel() {}

CString CMainWnd::GetWebTabPageTitle(HWND) const {
    return CString();
}

void CMainWnd::RefreshWebTab(HWND) {}

void CMainWnd::ShowGamesPanel(bool) {}

void CMainWnd::ReloadGamesPanel() {}

void CMainWnd::LaunchPlayer(const CString&, int) {}

void CMainWnd::CloseActivityPopup() {}

void CMainWnd::ShowActivityPopup() {}

void CMainWnd::MoveActivityPopup() {}

void ClosePopups() {}

void RefreshGamesPanel() {}
