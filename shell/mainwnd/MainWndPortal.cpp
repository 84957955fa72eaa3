// Where the main window meets the portal: the session start, player
// processes and their copy-data commands, the pending update, the per-user
// base-info file, partner boxes, the games panel and the activity pop-up.
// Most arrive with the portal's own code; until then they do nothing.

#include "shell/mainwnd/MainWnd.h"

#include "portal/session/SessionStart.h"
#include "portal/session/UserBaseInfo.h"
#include "shell/mainwnd/MainSessionHost.h"
#include "portal/web/MyGame.h"
#include "portal/players/PlayerLaunch.h"
#include "portal/update/UpdaterStart.h"
#include "portal/web/WebDlg.h"
#include "shell/common/CopyData.h"
#include "shell/common/ProgramFolder.h"
#include "shell/common/Settings.h"

namespace {

const wchar_t kPlayerMissingText[] =
    L"\u7a0b\u5e8f\u6570\u636e\u635f\u574f\uff0c\u662f\u5426\u4e0b\u8f7d\u6700\u65b0\u7248\u672c";  // "程序数据损坏，是否下载最新版本"
const wchar_t kPlayerStartFailedText[] = L"\u5f00\u542f\u5931\u8d25\uff0c\u8bf7\u91cd\u542f\u7a0b\u5e8f";  // "开启失败，请重启程序"
const wchar_t kPlayerBoxCaption[] = L"\u63d0\u793a";  // "提示"
const wchar_t kPlayerWebTabTitle[] = L"nusk\u6e38\u620f";  // "nusk游戏"

}  // namespace

void CMainWnd::StartSession(const CString& gameId, const CString& serverId, BOOL autoLogin) {
    g_strGameId = gameId;
    g_strServerId = serverId;
    if (!m_session) {
        SessionSettings settings;
        settings.iniPath = m_state.IniPath();
        settings.portalHost = GetHostBase(HostRole::kPortal);
        settings.clientHost = GetHostBase(HostRole::kClient);
        settings.uid = m_state.Uid();
        settings.suid = m_state.Suid();
        m_sessionHost = std::make_unique<CMainSessionHost>(*this);
        m_session = std::make_unique<CPortalSession>(*m_sessionHost, m_sessionSeams, settings);
    }
    // The session opens the games panel and the game-centre tab through the host.
    m_session->Start(gameId, serverId, autoLogin, m_state.IsOnline());
    CopySessionState();
}

void CMainWnd::OpenGamesPanel(const CString& userBarUrl) {
    const RECT panelRect = GamesPanelRect(m_nHeight);
    // A panel that could not be made is no panel: the session goes on without it.
    m_pGamesPanel = CMyGame::Open(*this, panelRect);
    if (m_pGamesPanel) m_pGamesPanel->Navigate(userBarUrl);
}

void CMainWnd::OnNetworkPollTimer() {
    const bool online = m_state.CheckNetwork();
    // The first poll that finds the network up in a run that has not done its
    // deferred start, even when a fetch elsewhere saw the change first.
    if (!online || !m_session || !m_session->LateStart()) return;
    ReloadGamesPanel();
    CopySessionState();
}

void CMainWnd::CopySessionState() {
    if (!m_session) return;
    m_state.SetMac(m_session->Mac());
    m_state.SetHwToken(m_session->HwToken());
    m_state.SetMacChanged(m_session->MacChanged());
    m_state.SetAutoLogin(m_session->AutoLogin() != 0);
    // The toolbar lays its buttons out from the flags when it paints.
    if (IsWindow()) Invalidate(FALSE);
}

BOOL CMainWnd::OnCopyData(HWND, COPYDATASTRUCT* data) {
    // wParam names no sender (and could name any window): it proves nothing.
    if (!data) return FALSE;
    const CString text = ReadCopyDataText(data);
    switch (data->dwData) {
        case CD_PLAYER_CREATED:
            OnPlayerCreated(text);
            break;
        case CD_PLAYER_TITLE:
            OnPlayerTitle(text);
            break;
        case CD_OPEN_WEB_TAB:
            // OpenTab lets only http and https addresses through.
            OpenTab(text, kTabWebPage, kPlayerWebTabTitle, 1);
            break;
        case CD_OPEN_GAME: {
            const CopyDataParts ids = SplitCopyDataText(text, L'.');
            OpenGameWindow(ids.left, ids.right, 0);
            break;
        }
        case CD_TOGGLE_MAIN:
            ToggleShow();
            break;
        case CD_LEAVE_FULLSCREEN:
            LeaveFullScreen();
            break;
        default:
            break;
    }
    return FALSE;
}

bool CMainWnd::OnShowWindow(BOOL show, UINT) {
    if (!show) ClosePopups();
    // The "Auto" start asks for its start page at the first show.
    if (m_session) {
        m_session->OnShowWindow(show != FALSE);
        CopySessionState();
    }
    // The default processing follows in WindowProc.
    return false;
}

void CMainWnd::SetUserBaseInfo() {
    ::SetUserBaseInfo(m_sessionSeams.appDataFolder(), m_sessionSeams.identity);
}

void CMainWnd::MoveGamesPanel(int cy) {
    if (!m_pGamesPanel) return;
    const RECT rect = GamesPanelRect(cy);
    m_pGamesPanel->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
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

bool CMainWnd::LaunchPlayer(const CString& url, int firstStart, int restoreSelection) {
    const CString playerPath = m_state.AppDir() + kPlayerProgram;
    if (::GetFileAttributesW(playerPath) == INVALID_FILE_ATTRIBUTES) {
        // The box's link, the client host's home page, is where a new
        // release is downloaded; the box opens it when it is clicked.
        m_seams.clientMessage(*this, kPlayerMissingText, GetHostUrl(HostRole::kClient, L"/"));
        RestoreSelection(restoreSelection);
        return false;
    }
    const CString commandLine = ComposePlayerCommandLine(playerPath, m_hWnd, url, firstStart != 0);
    HANDLE process = m_seams.startPlayer(commandLine, CString());
    if (!process) {
        m_seams.messageBox(m_hWnd, kPlayerStartFailedText, kPlayerBoxCaption, MB_OK);
        RestoreSelection(restoreSelection);
        return false;
    }
    m_players.Add(process, EncodeUrlForCommandLine(url), url, restoreSelection);
    SetTimer(IDT_PLAYER_WATCH, kPlayerWatchMs);
    return true;
}

void CMainWnd::OpenGameWindow(const CString& gameId, const CString& serverId, int noShow) {
    if (!noShow) ShowWindow(IsIconic() ? SW_RESTORE : SW_SHOW);
    OpenTab(GameWindowUrl(GetHostBase(HostRole::kPortal), gameId, serverId), kTabPlayer, kGameLoadingTitle,
            1);
}
