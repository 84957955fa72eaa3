// The main window's creation, settings, tray icon and menu, hot key, auto
// start, key rules, close and destroy.

#include "shell/MainWnd.h"

#include <windowsx.h>

#include "framework/skin/GdiPlusFont.h"
#include "framework/Handles.h"
#include "framework/WinApp.h"
#include "shell/AutoStart.h"
#include "shell/MainSettings.h"
#include "shell/TrayIconSize.h"
#include "shell/common/DebugPrivilege.h"
#include "shell/common/FileUtils.h"
#include "shell/common/IniFile.h"
#include "shell/common/Settings.h"
#include "shell/common/ShellOpen.h"

CMainWnd* g_pMainWnd = nullptr;

namespace {

// The mark a second client looks for.
const wchar_t kInstanceProperty[] = L"Plaxa";
const wchar_t kTrayTip[] = L"nuskGorvo";

// In milliseconds: one check every 45 seconds.
constexpr UINT kNetworkPollMs = 45000;

// IsNetworkAlive lives in sensapi.dll, which the 32-bit toolchain has no
// import library for: it is looked up once at run time.
BOOL IsNetworkAliveNow() {
    using IsNetworkAliveFn = BOOL(WINAPI*)(LPDWORD);
    // A function-local static is initialised once, even when several threads arrive together, and
    // a failed lookup is remembered too. The library stays loaded because the stored pointer leads
    // into it.
    static IsNetworkAliveFn isNetworkAlive = [] {
        HMODULE sensapi = ::LoadLibraryW(L"sensapi.dll");
        return sensapi ? reinterpret_cast<IsNetworkAliveFn>(
                             reinterpret_cast<void*>(::GetProcAddress(sensapi, "IsNetworkAlive")))
                       : nullptr;
    }();
    // Without the check the client behaves as online: its requests then
    // fail on their own, which is what an offline client expects anyway.
    if (!isNetworkAlive) return TRUE;
    // The call needs somewhere to write the connection type; only its return value is used.
    DWORD flags = 0;
    return isNetworkAlive(&flags) ? TRUE : FALSE;
}

// The macros read each half as a signed number, which matters on a monitor left of or above the
// primary one: an x of -5 stays -5, where LOWORD would give 65531.
POINT PointFromLParam(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

}  // namespace

CMainWnd::CMainWnd() {
    // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK to this window. A system colour
    // passed as a class brush has to be given as its index plus 1.
    CString cls = RegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
    // WM_CREATE arrives during this call, so OnCreate has run by the time the constructor returns.
    // The window starts hidden at 0 x 0, and OnCreate gives it its size and place.
    CreateEx(0, cls, L"plaxa",
             WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0,
             0, 0, 0, nullptr);
}

CMainWnd::~CMainWnd() = default;

// Most handlers end with a plain 0, meaning handled; those whose answer Windows uses, such as the
// hit test, return their own value. Handlers like OnClose, OnDestroy and OnMove call Default()
// themselves when the standard processing is wanted too.
LRESULT CMainWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            // The painter covers the whole client area.
            return TRUE;
        case WM_MOUSEMOVE:
            OnMouseMove(static_cast<UINT>(wParam), PointFromLParam(lParam));
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(static_cast<UINT>(wParam), PointFromLParam(lParam));
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(static_cast<UINT>(wParam), PointFromLParam(lParam));
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(static_cast<UINT>(wParam), PointFromLParam(lParam));
            return 0;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam));
            return 0;
        case WM_TRAYNOTIFY:
            // For a tray callback, wParam holds the icon's id and lParam the mouse message.
            return OnTrayNotify(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
        case WM_NCHITTEST:
            // The point is in screen coordinates here, unlike the client coordinates of the mouse
            // messages above.
            return OnNcHitTest(PointFromLParam(lParam));
        case WM_NCPAINT:
            // No visible non-client frame.
            return 0;
        case WM_SIZE:
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_GETMINMAXINFO:
            OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_NCLBUTTONDOWN:
            return OnNcLButtonDown(static_cast<int>(wParam), PointFromLParam(lParam));
        case WM_SETCURSOR:
            return OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
        case WM_SYSCOMMAND:
            return OnSysCommand(static_cast<UINT>(wParam));
        case WM_COPYDATA:
            return OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<COPYDATASTRUCT*>(lParam));
        case WM_SHOWWINDOW:
            OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
            return 0;
        case WM_MOVE:
            OnMove();
            return 0;
        case WM_NCMOUSEMOVE:
            OnNcMouseMove(static_cast<int>(wParam));
            return Default();
        case WM_HOTKEY:
            OnHotKey(static_cast<int>(wParam));
            return 0;
        default:
            return Default();
    }
}

// Sets the window up in an order that matters: paths first, then the settings read through them,
// then icons, skin and fonts, and last the tray icon, timer and hot key. Returning -1 makes the
// window creation fail.
int CMainWnd::OnCreate(CREATESTRUCTW*) {
    if (Default() == -1) return -1;
    ::SetPropW(m_hWnd, kInstanceProperty, reinterpret_cast<HANDLE>(1));
    // The relative paths below are appended without a separator, so the directory has to end in a
    // backslash.
    GetModuleDir(m_strAppDir);
    m_strSkinDir = m_strAppDir + L"skins\\web\\";
    SetWindowText(L"nuskPlaxa");
    GetModulePath(m_strExePath);
    m_strIniPath = m_strAppDir + L"bin\\Config.ini";
    EnableDebugPrivilege();
    // Needs m_strIniPath from above, and has to come before DetectAutoStart, which may replace the
    // Run value name loaded here.
    LoadSettings();
    m_strFileVersion = GetFileVersionString(m_strExePath, L"FileVersion");
    LaunchPendingUpdate();

    HINSTANCE instance = AfxGetInstanceHandle();
    // LR_SHARED icons belong to the system and must not be destroyed, which is why OnDestroy
    // leaves both handles alone.
    m_hIconMain = static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(IDI_MAIN), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    // The tray shows small icons; taking the small image of the icon keeps it sharp.
    m_hIconTray = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_TRAY), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXSMICON),
                                                  ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIconMain));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIconMain));

    LoadSkinImages();
    LayoutTitleButtons();

    m_pStringFormat = std::make_unique<Gdiplus::StringFormat>(0, LANG_NEUTRAL);
    // The second face is used when the first is not available, and font.fallback records which one
    // it was. The family and the font are moved into members that own them until OnDestroy.
    SkinFont font = CreateSkinFont(kFaceYaHei, 12.0f, kFaceSimSun, 12.0f);
    m_pFontFamily = std::move(font.family);
    m_pFont = std::move(font.font);
    m_bFallbackFont = font.fallback ? 1 : 0;

    ::SetClassLongPtrW(m_hWnd, GCL_STYLE, ::GetClassLongPtrW(m_hWnd, GCL_STYLE) | CS_DROPSHADOW);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // Centres the window on the primary monitor: 1030 x 720 on a 1920 x 1080 screen goes to (1920
    // - 1030) / 2 = 445 and (1080 - 720) / 2 = 180. On a smaller screen the position turns
    // negative.
    SetWindowPos(nullptr, (screenWidth - m_nWidth) / 2, (screenHeight - m_nHeight) / 2, m_nWidth, m_nHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    // From here on the free functions below can reach the window; before this they find null and
    // leave it alone.
    g_pMainWnd = this;
    m_bOnline = IsNetworkAliveNow();
    // Needs m_hIconTray, which the filled record copies.
    SetTrayIcon(NIM_ADD, 1);
    m_bAutoStart = DetectAutoStart() ? 1 : 0;
    SetTimer(m_idNetworkPoll, kNetworkPollMs);
    ::RegisterHotKey(m_hWnd, m_nHotKeyId, 0, VK_F10);
    SetUserBaseInfo();
    return 0;
}

void CMainWnd::LoadSettings() {
    MainSettings settings = LoadMainSettings(CIniFile(m_strIniPath));
    m_nCloseType = settings.closeType;
    m_nNum = settings.num;
    m_bTipPc = settings.tipPc;
    m_bTipFlash = settings.tipFlash;
    m_strRunKeyName = settings.runKeyName;
    m_strUserName = settings.userName;
    m_strSuid = settings.suid;
    m_strUid = settings.uid;
}

// With fill 1 the record is built anew; any other value sends m_nid as it was last filled. The
// record is kept because OnClose needs the same window and id to remove the icon. The result is 1
// in every case.
BOOL CMainWnd::SetTrayIcon(DWORD message, int fill) {
    if (fill == 1) {
        wchar_t systemDir[MAX_PATH] = {};
        ::GetSystemDirectoryW(systemDir, MAX_PATH);
        CString shell32 = CString(systemDir) + L"\\Shell32.dll";
        m_nid = {};
        // The shell checks the record size, and older shells know only shorter versions of the
        // record, so the size follows the version of the installed Shell32.dll.
        m_nid.cbSize = NotifyIconRecordSize(VersionToUInt64(GetFileVersionString(shell32, L"FileVersion")));
        m_nid.hWnd = m_hWnd;
        m_nid.uID = IDI_TRAY;
        m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        m_nid.uCallbackMessage = WM_TRAYNOTIFY;
        m_nid.hIcon = m_hIconTray;
        // _TRUNCATE cuts a tip that is too long for the field instead of treating it as an error.
        wcsncpy_s(m_nid.szTip, kTrayTip, _TRUNCATE);
    }
    // A tray that refuses the icon leaves the client running without it.
    ::Shell_NotifyIconW(message, &m_nid);
    return 1;
}

// Looks for a Run value by the path of this program. The name found replaces the one from the
// settings and is saved, so that EnableAutoStart later writes to that same value instead of adding
// a second one.
BOOL CMainWnd::DetectAutoStart() {
    CString name;
    if (!FindRunValue(m_strExePath, name)) return 0;
    m_strRunKeyName = name;
    CIniFile(m_strIniPath).WriteString(L"key", name);
    return 1;
}

void EnableAutoStart() {
    CMainWnd* main = g_pMainWnd;
    if (!main) return;
    // The flag follows the outcome of the write, so a failed write counts as off; OnDestroy saves
    // it.
    main->m_bAutoStart = WriteRunValue(main->m_strRunKeyName, main->m_strExePath) ? 1 : 0;
}

void DisableAutoStart() {
    CMainWnd* main = g_pMainWnd;
    if (!main) return;
    RemoveRunValues(main->m_strExePath);
}

// Also usable before the window exists: the result is then only returned. m_bOnline is atomic, so
// a worker thread may make this call.
BOOL CheckNetwork() {
    BOOL alive = IsNetworkAliveNow();
    if (g_pMainWnd) g_pMainWnd->m_bOnline = alive ? 1 : 0;
    return alive;
}

LRESULT CMainWnd::OnTrayNotify(UINT, UINT mouseMessage) {
    switch (mouseMessage) {
        case WM_LBUTTONDBLCLK:
            // SW_SHOW would leave a minimised window minimised, hence SW_RESTORE for that case.
            ShowWindow(IsIconic() ? SW_RESTORE : SW_SHOW);
            ::SetForegroundWindow(m_hWnd);
            break;
        case WM_RBUTTONDOWN: {
            // The loaded menu owns the popup taken from it, so only the outer one is destroyed,
            // when this block ends after the popup has closed.
            UniqueMenu menu(::LoadMenuW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
            HMENU popup = menu ? ::GetSubMenu(menu.Get(), 0) : nullptr;
            if (!popup) break;
            POINT cursor = {};
            ::GetCursorPos(&cursor);
            // The menu closes when the user clicks elsewhere only while the
            // owner is in the foreground.
            ::SetForegroundWindow(m_hWnd);
            ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr);
            // A message posted after TrackPopupMenu makes the menu close properly the next time it
            // is opened from the tray. The chosen item itself arrives separately as WM_COMMAND in
            // OnCommand.
            PostMessage(WM_NULL);
            break;
        }
        default:
            break;
    }
    return 0;
}

void CMainWnd::OnCommand(UINT id) {
    switch (id) {
        case ID_TRAY_SHOW_MAIN:
            OnMenuShowMain();
            break;
        case ID_TRAY_HOME_PAGE:
            OnMenuHomePage();
            break;
        case ID_TRAY_CUSTOMER_SERVICE:
            OnMenuCustomerService();
            break;
        case ID_TRAY_EXIT:
            OnMenuExit();
            break;
        default:
            Default();
            break;
    }
}

void CMainWnd::OnMenuShowMain() {
    if (IsWindowVisible()) return;
    ShowWindow(SW_SHOWNORMAL);
    ::SetForegroundWindow(m_hWnd);
}

void CMainWnd::OnMenuHomePage() {
    ShellOpen(GetHostUrl(HostRole::kPortal, L"/"), nullptr, nullptr, SW_SHOW);
}

void CMainWnd::OnMenuExit() {
    // Must be set before WM_CLOSE is sent; with m_nCloseType 0, OnClose would otherwise only hide
    // the window.
    m_bExit = 1;
    SendMessage(WM_CLOSE);
}

void CMainWnd::OnHotKey(int id) {
    if (id == m_nHotKeyId) ToggleShow();
    Default();
}

void CMainWnd::ToggleShow() {
    if (IsWindowVisible()) {
        ShowWindow(SW_HIDE);
        return;
    }
    ShowWindow(SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
}

// Returning TRUE swallows the message before it is dispatched; what is not swallowed goes on to
// the base class.
BOOL CMainWnd::PreTranslateMessage(MSG* msg) {
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF022 &
    // 0xFFF0 is 0xF020, which is SC_MINIMIZE.
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_MINIMIZE) {
        ShowWindow(SW_MINIMIZE);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN) {
        // Enter never reaches the embedded pages.
        if (msg->wParam == VK_RETURN) return TRUE;
        // The key is not swallowed: after the call it still goes to the base class.
        if (msg->wParam == VK_F11 || msg->wParam == VK_ESCAPE) LeaveFullScreen();
    }
    return CWnd::PreTranslateMessage(msg);
}

// With m_nCloseType 0 and no exit requested, closing only hides the window and the tray icon
// stays. Otherwise the icon is removed first, since it would linger in the tray after its window
// is gone, and Default() then destroys the window, which leads to OnDestroy.
void CMainWnd::OnClose() {
    if (m_nCloseType != 0 || m_bExit == 1) {
        ::Shell_NotifyIconW(NIM_DELETE, &m_nid);
        Default();
        return;
    }
    ShowWindow(SW_HIDE);
}

void CMainWnd::OnDestroy() {
    // GDI+ objects must not outlive GdiplusShutdown, so they go with the window rather than with
    // the C++ object.
    m_pFontFamily.reset();
    m_pFont.reset();
    m_pStringFormat.reset();
    FreeSkinImages();

    CIniFile ini(m_strIniPath);
    ini.WriteInt(L"CloseType", m_nCloseType);
    ini.WriteInt(L"AutoStart", m_bAutoStart);

    // Player windows end their processes when closed.
    for (const stTabItem& tab : m_tabs) {
        // SendMessageW waits until the window has handled WM_CLOSE, so each one has been told
        // before its handle is dropped from m_tabs. Tabs without a child window are skipped.
        if (tab.child) ::SendMessageW(tab.child, WM_CLOSE, 0, 0);
    }
    m_tabs.clear();
    // Kept in step with the list that was just emptied.
    m_nTabCount = 0;

    CloseGamesPanel();
    // Closing a handle does not stop its thread; it only gives up this reference to it.
    for (HANDLE* thread : {&m_hMarloThread, &m_hKimboThread}) {
        if (*thread) {
            ::CloseHandle(*thread);
            *thread = nullptr;
        }
    }
    ::UnregisterHotKey(m_hWnd, m_nHotKeyId);
    Default();
}

void CMainWnd::OnMove() {
    Default();
    MoveActivityPopup();
}

void SignalActivityClose() {
    // Only starts a 100 ms timer, so the caller returns at once and the rest is left to OnTimer.
    // Signals that come while it is pending restart the same timer instead of adding another.
    if (g_pMainWnd && g_pMainWnd->m_pActivity) g_pMainWnd->SetTimer(IDT_ACTIVITY_CLOSE, 100);
}
