// The main window's creation, settings, tray icon and menu, hot key, auto
// start, key rules, close and destroy.

#include "shell/mainwnd/MainWnd.h"

#include "framework/WinApp.h"
#include "framework/skin/SkinWindow.h"
#include "shell/mainwnd/MainSessionHost.h"
#include "shell/tabs/TabWindows.h"
#include "shell/common/DebugPrivilege.h"
#include "shell/common/FileUtils.h"
#include "shell/common/ProgramFolder.h"
#include "shell/common/Settings.h"

CString g_strServerId;
CString g_strGameId;

const wchar_t kClientWindowProperty[] = L"Plaxa";

namespace {

// How long the closed players get to end before they are ended.
constexpr DWORD kPlayersEndWaitMs = 3000;

}  // namespace

// The seams are moved out of the bundle part by part. m_state and m_tray are built from m_seams,
// which works because the class declares m_seams before them: members are built in declaration
// order, whatever order this list has.
CMainWnd::CMainWnd(IClientWindows& windows, MainWndSeams seams)
    : m_windows(windows),
      m_seams(std::move(seams.client)),
      m_captureSeams(std::move(seams.capture)),
      m_sessionSeams(std::move(seams.session)),
      m_updateCheckSeams(std::move(seams.updateCheck)),
      m_state(m_seams.isNetworkAlive, m_seams.removeRunValues),
      m_tray(m_seams.notifyIcon) {}

// Defaulted here and not in the header, which only forward-declares the session classes; the
// unique_ptr members need the complete types to delete them.
CMainWnd::~CMainWnd() = default;

bool CMainWnd::Create() {
    // CS_DBLCLKS makes Windows send WM_LBUTTONDBLCLK, which WindowProc handles; without it a
    // second click would arrive as one more button-down.
    CString cls = RegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
    // Created with no size and without WS_VISIBLE. OnCreate runs inside this call and gives the
    // window its size and place, so both are set when Create returns.
    return CreateEx(
               0, cls, L"plaxa",
               WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0,
               0, 0, 0, nullptr) != FALSE &&
           IsWindow();
}

// Where a handler returns bool, true ends the message and false sends it on to Default. Three
// messages run Default first and the handler after it, so the handler works on what default
// processing has left: WM_GETMINMAXINFO, WM_SYSCOMMAND and WM_MOVE.
LRESULT CMainWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A registered message: no case label can name it.
    if (msg == CTrayIcon::TaskbarCreatedMessage()) {
        OnTaskbarCreated();
        return 0;
    }
    switch (msg) {
        case WM_CREATE:
            // A result of -1 makes the window's creation fail, so nothing of OnCreate is set up
            // for a window that is about to go.
            if (Default() == -1) return -1;
            return OnCreate();
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            // The painter covers the whole client area.
            return TRUE;
        case WM_MOUSEMOVE:
            return OnMouseMove(PointFromLParam(lParam)) ? 0 : Default();
        case WM_LBUTTONDOWN:
            return OnLButtonDown(PointFromLParam(lParam)) ? 0 : Default();
        case WM_LBUTTONUP:
            return OnLButtonUp(PointFromLParam(lParam)) ? 0 : Default();
        case WM_LBUTTONDBLCLK:
            return OnLButtonDblClk(PointFromLParam(lParam)) ? 0 : Default();
        case WM_MOUSELEAVE:
            return OnMouseLeave() ? 0 : Default();
        case WM_CLOSE:
            return OnClose() ? 0 : Default();
        case WM_DESTROY:
            return OnDestroy() ? 0 : Default();
        case WM_TIMER:
            // The tray retry has its own handler, asked first; it takes only its own id and leaves
            // the other timers to OnTimer.
            return (OnTrayRetryTimer(wParam) || OnTimer(wParam)) ? 0 : Default();
        case WM_ENDSESSION:
            OnEndSession(static_cast<BOOL>(wParam));
            return 0;
        case WM_COMMAND:
            return OnCommand(LOWORD(wParam)) ? 0 : Default();
        case WM_TRAYNOTIFY:
            return OnTrayNotify(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
        case WM_NCHITTEST: {
            LRESULT hitCode = HTNOWHERE;
            return OnNcHitTest(PointFromLParam(lParam), hitCode) ? hitCode : Default();
        }
        case WM_NCPAINT:
            // No visible non-client frame.
            return 0;
        case WM_SIZE:
            return OnSize(LOWORD(lParam), HIWORD(lParam)) ? 0 : Default();
        case WM_GETMINMAXINFO: {
            // Default processing comes first so that the limits the handler writes into the
            // structure are the ones that stand.
            LRESULT result = Default();
            OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
            return result;
        }
        case WM_NCLBUTTONDOWN:
            return OnNcLButtonDown(static_cast<int>(wParam), PointFromLParam(lParam)) ? 0 : Default();
        case WM_SETCURSOR:
            OnSetCursor(LOWORD(lParam));
            // Default is left out on purpose: it would put the class's arrow back over the cursor
            // that OnSetCursor chose.
            return FALSE;
        case WM_SYSCOMMAND: {
            // For moving and sizing commands, default processing runs the whole drag before it
            // returns, so OnSysCommand sees the window after the drag.
            LRESULT result = Default();
            OnSysCommand(static_cast<UINT>(wParam));
            return result;
        }
        case WM_COPYDATA:
            return OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<COPYDATASTRUCT*>(lParam));
        case WM_SHOWWINDOW:
            return OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)) ? 0 : Default();
        case WM_MOVE: {
            LRESULT result = Default();
            OnMove();
            return result;
        }
        case WM_NCMOUSEMOVE:
            return OnNcMouseMove(static_cast<int>(wParam)) ? 0 : Default();
        case WM_HOTKEY:
            return OnHotKey(static_cast<int>(wParam)) ? 0 : Default();
        case WM_PROGRESS_TIMER:
            OnProgressTimerMessage(wParam, lParam);
            return 0;
        case WM_UPDATE_CHECK_REPORT:
            OnUpdateCheckReport(lParam);
            return 0;
        case WM_PARTNER_DOWNLOAD_END:
            // Checked before the cast. WPARAM is unsigned, so only 0 up to kKimbo's value pass; a
            // larger number is dropped, yet the message still counts as handled.
            if (wParam <= static_cast<WPARAM>(PartnerBox::kKimbo)) {
                OnPartnerDownloadEnd(static_cast<PartnerBox>(wParam));
            }
            return 0;
        case WM_RUN_AFTER_EVENT:
            m_afterEvent.RunNext();
            return 0;
        default:
            return Default();
    }
}

int CMainWnd::OnCreate() {
    // The mark a second client looks for.
    ::SetPropW(m_hWnd, kClientWindowProperty, reinterpret_cast<HANDLE>(1));
    CString appDir, exePath;
    GetModuleDir(appDir);
    GetModulePath(exePath);
    // The paths must be in the state before the version is read below, which takes the program's
    // path from there.
    m_state.SetProgramPaths(appDir, exePath);
    SetWindowText(L"nuskPlaxa");
    EnableDebugPrivilege();
    LoadSettings();
    m_state.SetFileVersion(GetFileVersionString(m_state.ExePath(), kFileVersionValue));
    LaunchPendingUpdate();

    HINSTANCE instance = AfxGetInstanceHandle();
    // LR_SHARED leaves the ownership of both icons with the system, so they must not be destroyed
    // at shutdown.
    m_hIconMain = static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(IDI_MAIN), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    // The tray shows small icons; taking the small image of the icon keeps it sharp.
    m_hIconTray = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_TRAY), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXSMICON),
                                                  ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIconMain));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIconMain));

    LoadSkinImages();
    // The title buttons take their widths from the pictures, so the pictures have to be loaded
    // first.
    LayoutTitleButtons();
    m_skin.CreateTextObjects();

    ::SetClassLongPtrW(m_hWnd, GCL_STYLE, ::GetClassLongPtrW(m_hWnd, GCL_STYLE) | CS_DROPSHADOW);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // Centres the window on the primary screen: 1030 x 720 on 1920 x 1080 stands at (445, 180). A
    // screen smaller than the window gives a negative corner.
    SetWindowPos(nullptr, (screenWidth - m_nWidth) / 2, (screenHeight - m_nHeight) / 2, m_nWidth, m_nHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    m_state.CheckNetwork();
    SetTrayIcon(NIM_ADD, 1);
    m_state.SetAutoStart(DetectAutoStart() != FALSE);
    SetTimer(IDT_NETWORK_POLL, kNetworkPollMs);
    ::RegisterHotKey(m_hWnd, m_nHotKeyId, 0, VK_F10);
    SetUserBaseInfo();
    return 0;
}

void CMainWnd::LoadSettings() {
    m_state.LoadSettings();
}

// Only a fill of exactly 1 counts as set. The result is 1 even when the tray refuses; a refused
// add shows only in the retry timer started here.
BOOL CMainWnd::SetTrayIcon(DWORD message, int fill) {
    const bool taken = m_tray.Notify(message, fill == 1, m_hWnd, m_hIconTray);
    // At log-on the tray may not exist yet; without the icon the client
    // would be reachable only by F10.
    if (message == NIM_ADD && !taken) SetTimer(IDT_TRAY_RETRY, kTrayRetryMs);
    return 1;
}

void CMainWnd::OnTaskbarCreated() {
    // A restarted shell has forgotten every icon; one that somehow stayed
    // would make the add fail, so it goes first.
    m_tray.Remove();
    m_tray.ResetRetries();
    // Goes through SetTrayIcon and not straight to the tray, so a refusal here starts the retry
    // timer as well.
    SetTrayIcon(NIM_ADD, 1);
}

bool CMainWnd::OnTrayRetryTimer(UINT_PTR id) {
    if (id != IDT_TRAY_RETRY) return false;
    // A false result leaves the timer running, and the next tick tries again.
    if (m_tray.RetryAdd()) KillTimer(IDT_TRAY_RETRY);
    return true;
}

BOOL CMainWnd::DetectAutoStart() {
    return m_state.DetectAutoStart() ? 1 : 0;
}

LRESULT CMainWnd::OnTrayNotify(UINT, UINT mouseMessage) {
    switch (mouseMessage) {
        case WM_LBUTTONDBLCLK:
            // SW_SHOW would leave a minimized window minimized, so that case needs SW_RESTORE.
            ShowWindow(IsIconic() ? SW_RESTORE : SW_SHOW);
            ::SetForegroundWindow(m_hWnd);
            break;
        case WM_RBUTTONDOWN:
            m_tray.ShowMenu(m_hWnd);
            break;
        default:
            break;
    }
    return 0;
}

bool CMainWnd::OnCommand(UINT id) {
    switch (id) {
        case ID_TRAY_SHOW_MAIN:
            OnMenuShowMain();
            return true;
        case ID_TRAY_HOME_PAGE:
            OnMenuHomePage();
            return true;
        case ID_TRAY_CUSTOMER_SERVICE:
            OnMenuCustomerService();
            return true;
        case ID_TRAY_EXIT:
            OnMenuExit();
            return true;
        default:
            return false;
    }
}

void CMainWnd::OnMenuShowMain() {
    if (IsWindowVisible()) return;
    ShowWindow(SW_SHOWNORMAL);
    ::SetForegroundWindow(m_hWnd);
}

void CMainWnd::OnMenuHomePage() {
    m_seams.shellOpen(GetHostUrl(HostRole::kPortal, L"/"), CString(), CString(), SW_SHOW);
}

void CMainWnd::OnMenuExit() {
    // Must be set before the message goes out: SendMessage runs OnClose before it returns, and
    // with close type 0 and no flag OnClose would only hide the window.
    m_bExit = 1;
    SendMessage(WM_CLOSE);
}

bool CMainWnd::OnHotKey(int id) {
    if (id == m_nHotKeyId) ToggleShow();
    // False even for its own id, so default processing still sees the message.
    return false;
}

void CMainWnd::ToggleShow() {
    // Visible here means the window's style, not what the user sees: a window fully covered by
    // others still counts, and F10 hides it.
    if (IsWindowVisible()) {
        ShowWindow(SW_HIDE);
        return;
    }
    ShowWindow(SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
}

BOOL CMainWnd::PreTranslateMessage(MSG* msg) {
    // Windows uses the low four bits of a system command itself, so they are masked off: 0xF022
    // becomes 0xF020, SC_MINIMIZE. Only queued messages pass here; a command sent directly goes to
    // WindowProc.
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_MINIMIZE) {
        ShowWindow(SW_MINIMIZE);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN) {
        // Enter never reaches the embedded pages.
        if (msg->wParam == VK_RETURN) return TRUE;
        // The key is not swallowed: after the call the message goes on to the base class, and from
        // there may reach the page.
        if (msg->wParam == VK_F11 || msg->wParam == VK_ESCAPE) LeaveFullScreen();
    }
    return CWnd::PreTranslateMessage(msg);
}

// With close type 0 the window only hides and the client runs on behind its tray icon. Any other
// type, or the flag from OnMenuExit, returns false; Default then destroys the window, which brings
// WM_DESTROY and OnDestroy.
bool CMainWnd::OnClose() {
    if (m_state.CloseType() != 0 || m_bExit == 1) {
        // Default processing destroys the window.
        m_tray.Remove();
        return false;
    }
    ShowWindow(SW_HIDE);
    return true;
}

bool CMainWnd::OnDestroy() {
    m_skin.FreeTextObjects();
    FreeSkinImages();
    m_state.SaveCloseSettings();

    // Player windows end their processes when closed.
    for (const stTabItem& tab : m_tabStrip.Tabs()) CloseTabWindow(tab.child);
    // The loop above was the last to need the child handles; once the strip is empty, no tab names
    // a window that has been closed.
    m_tabStrip.Clear();
    // Every player this client started ends with it, also one still starting.
    m_players.EndAll(kPlayersEndWaitMs);

    CloseGamesPanel();
    CloseScreenCapture();
    CloseActivityPopup();
    // Owned windows would go with this one, but their objects would stay.
    CloseFullScreenBar();
    CloseAdvertWindow();
    m_partners.CloseThreads();
    ::UnregisterHotKey(m_hWnd, m_nHotKeyId);
    // Works still due would act on a window that is gone.
    m_afterEvent.Clear();
    return false;
}

// Lets an event handler put off work that must not run inside its event, such as closing the very
// window that raised it. The queue gets this window and message to call back with, and WindowProc
// runs one work for each such message.
void CMainWnd::RunAfterEvent(std::function<void()> work) {
    m_afterEvent.Add(m_hWnd, WM_RUN_AFTER_EVENT, std::move(work));
}

void CMainWnd::OnEndSession(BOOL ending) {
    // Log-off and shutdown end the process without destroying the window.
    if (ending) m_state.SaveCloseSettings();
}

void CMainWnd::OnMove() {
    // Called for every move of the window, so the pop-up keeps its place beside it during a drag
    // too.
    MoveActivityPopup();
}
