// Where the main window meets the portal: the session start, player
// processes and their copy-data commands, the pending update, the per-user
// base-info file, partner boxes, the games panel and the activity pop-up.
// Most arrive with the portal's own code; until then they do nothing.

#include "shell/MainWnd.h"
#include "shell/PlayerLaunch.h"
#include "shell/UpdaterStart.h"
#include "shell/common/CopyData.h"
#include "shell/common/Settings.h"

namespace {

const wchar_t kPlayerProgram[] = L"Velstage.exe";
const wchar_t kPlayerMissingText[] =
    L"\u7a0b\u5e8f\u6570\u636e\u635f\u574f\uff0c\u662f\u5426\u4e0b\u8f7d\u6700\u65b0\u7248\u672c";  // "程序数据损坏，是否下载最新版本"
const wchar_t kPlayerStartFailedText[] = L"\u5f00\u542f\u5931\u8d25\uff0c\u8bf7\u91cd\u542f\u7a0b\u5e8f";  // "开启失败，请重启程序"
const wchar_t kPlayerBoxCaption[] = L"\u63d0\u793a";  // "提示"
const wchar_t kPlayerWebTabTitle[] = L"nusk\u6e38\u620f";  // "nusk游戏"
const wchar_t kGameLoadingTitle[] = L"\u6b63\u5728\u52a0\u8f7d\u4e2d";  // "正在加载中"

}  // namespace

#include "portal/UserBaseInfo.h"

void CMainWnd::StartSession(const CString&, const CString&, BOOL) {}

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

bool CMainWnd::LaunchPlayer(const CString& url, int firstStart, int restoreSelection) {
    const CString playerPath = m_state.AppDir() + kPlayerProgram;
    if (::GetFileAttributesW(playerPath) == INVALID_FILE_ATTRIBUTES) {
        if (m_seams.messageBox(m_hWnd, kPlayerMissingText, kPlayerBoxCaption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
            m_seams.shellOpen(GetHostUrl(HostRole::kPortal, L"/"), CString(), CString(), SW_SHOWNORMAL);
        }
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
    OpenTab(GameWindowUrl(GetHostBase(HostRole::kPortal), gameId, serverId), kTabPlayer, kGameLoadingTitle, 1);
}

void CMainWnd::CloseActivityPopup() {}

void CMainWnd::ShowActivityPopup() {}

void CMainWnd::MoveActivityPopup() {}

void ClosePopups() {}

void RefreshGamesPanel() {}
