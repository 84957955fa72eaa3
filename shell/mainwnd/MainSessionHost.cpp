/*
 * Carries the portal session's requests to the main window: opening and starting go to the
 * window's own methods, the launch count and account results into its ClientState. It keeps only a
 * reference, so the window must outlive it.
 */
#include "shell/mainwnd/MainSessionHost.h"

#include "shell/mainwnd/MainWnd.h"

void CMainSessionHost::OpenGamesPanel(const CString& userBarUrl) {
    m_main.OpenGamesPanel(userBarUrl);
}

void CMainSessionHost::OpenTab(const CString& url, int kind, const CString& title, int select) {
    m_main.OpenTab(url, kind, title, select);
}

// restoreSelection keeps its default of -1, so this start names no tab to bring back if no player
// comes.
void CMainSessionHost::LaunchPlayer(const CString& url, int firstStart) {
    m_main.LaunchPlayer(url, firstStart);
}

void CMainSessionHost::OpenGameWindow(const CString& gameId, const CString& serverId, int noShow) {
    m_main.OpenGameWindow(gameId, serverId, noShow);
}

void CMainSessionHost::StartUpdateCheck() {
    m_main.StartUpdateThread();
}

void CMainSessionHost::ArmAdvertTimer() {
    m_main.ArmTimer(IDT_ADS, kAdsMs);
}

int CMainSessionHost::LaunchCount() const {
    return m_main.State().Num();
}

void CMainSessionHost::SetLaunchCount(int count) {
    m_main.State().SetNum(count);
}

void CMainSessionHost::CountLaunch() {
    m_main.State().CountLaunch();
}

// The two account flags are written for each reply, the user name only when accepted; otherwise
// the stored name stays.
void CMainSessionHost::ApiReplyRead(const ApiReplyOutcome& outcome) {
    ClientState& state = m_main.State();
    state.SetAccountBound(outcome.accountBound);
    state.SetSignInDone(outcome.signInDone);
    if (outcome.userNameAccepted) state.SetUserName(outcome.userName);
}
