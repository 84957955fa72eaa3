// Where the main window meets the portal: the session start, player
// processes and their copy-data commands, the pending update, the per-user
// base-info file, partner boxes, the games panel and the activity pop-up.
// Most arrive with the portal's own code; until then they do nothing.

#include "shell/MainWnd.h"
#include "shell/MyGame.h"
#include "shell/UpdaterStart.h"
#include "shell/WebDlg.h"
#include "shell/common/Settings.h"

namespace {

const wchar_t kGameCentreTitle[] = L"\u6e38\u620f\u4e2d\u5fc3";  // "游戏中心"
const wchar_t kGameCentrePage[] = L"/client/index/?uid=%ls&suid=%ls";
const wchar_t kUserBarPage[] = L"/client/userbar/?uid=%ls&suid=%ls";
// The games panel's place: below the toolbar, left of the tab area.
constexpr int kPanelLeft = 1;
constexpr int kPanelTop = 86;
constexpr int kPanelWidth = 230;
constexpr int kPanelBottomMargin = 113;

CString ClientPage(const wchar_t* format, const ClientState& state) {
    CString path;
    path.Format(format, state.Uid().GetString(), state.Suid().GetString());
    return GetHostBase(HostRole::kClient) + path;
}

}  // namespace

void CMainWnd::StartSession(const CString&, const CString&, BOOL) {
    // The games panel and the game-centre tab; the portal's start page and
    // the named game come with the session's own code.
    const CString gameCentre = ClientPage(kGameCentrePage, m_state);
    const RECT panelRect = {kPanelLeft, kPanelTop, kPanelLeft + kPanelWidth,
                            m_nHeight - kPanelBottomMargin + kPanelTop};
    // A panel that could not be made is no panel: the session goes on without it.
    m_pGamesPanel = CMyGame::Open(*this, panelRect);
    if (m_pGamesPanel) m_pGamesPanel->Navigate(ClientPage(kUserBarPage, m_state));
    OpenTab(gameCentre, kTabWebPage, kGameCentreTitle, m_state.Num() != 0 ? 1 : 0);
}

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

void CMainWnd::SetUserBaseInfo() {}

void CMainWnd::StartMarloBox() {}

void CMainWnd::StartKimboBox() {}

void CMainWnd::MoveGamesPanel(int cy) {
    if (!m_pGamesPanel) return;
    m_pGamesPanel->MoveWindow(kPanelLeft, kPanelTop, kPanelWidth, cy - kPanelBottomMargin, TRUE);
}

void CMainWnd::CloseGamesPanel() {
    CMyGame* panel = m_pGamesPanel;
    // Cleared first: the panel deletes itself as its window goes.
    m_pGamesPanel = nullptr;
    if (panel) panel->OnCancel();
}

CString CMainWnd::GetWebTabPageTitle(HWND child) const {
    const CWebDlg* tab = CWebDlg::FromWindow(child);
    return tab ? tab->PageTitle() : CString();
}

void CMainWnd::RefreshWebTab(HWND child) {
    if (CWebDlg* tab = CWebDlg::FromWindow(child)) tab->Refresh();
}

void CMainWnd::ShowGamesPanel(bool show) {
    if (m_pGamesPanel) m_pGamesPanel->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CMainWnd::ReloadGamesPanel() {
    if (m_pGamesPanel) m_pGamesPanel->Refresh();
}

void CMainWnd::CallGamesPanelRefresh() {
    if (m_pGamesPanel) m_pGamesPanel->CallPageRefresh();
}

void CMainWnd::LaunchPlayer(const CString&, int) {}

void CMainWnd::CloseActivityPopup() {}

void CMainWnd::ShowActivityPopup() {}

void CMainWnd::MoveActivityPopup() {}

void ClosePopups() {}

void RefreshGamesPanel() {
    if (g_pMainWnd) g_pMainWnd->CallGamesPanelRefresh();
}
