#include "shell/MainWnd.h"

#include "shell/common/FileUtils.h"

CMainWnd* g_pMainWnd = nullptr;

namespace {
// The mark a second client looks for.
const wchar_t kInstanceProperty[] = L"Plaxa";
}  // namespace

CMainWnd::CMainWnd() {
    CString cls = RegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
    CreateEx(0, cls, L"plaxa",
             WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0,
             0, 0, nullptr);
}

CMainWnd::~CMainWnd() = default;

LRESULT CMainWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
        case WM_COPYDATA:
            return OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<COPYDATASTRUCT*>(lParam));
        default:
            return Default();
    }
}

int CMainWnd::OnCreate(CREATESTRUCTW*) {
    if (Default() == -1) return -1;
    ::SetPropW(m_hWnd, kInstanceProperty, reinterpret_cast<HANDLE>(1));
    GetModuleDir(m_strAppDir);
    m_strSkinDir = m_strAppDir + L"skins\\web\\";
    SetWindowText(L"nuskPlaxa");
    GetModulePath(m_strExePath);
    m_strIniPath = m_strAppDir + L"bin\\Config.ini";
    m_strFileVersion = GetFileVersionString(m_strExePath, L"FileVersion");
    SetWindowPos(nullptr, 0, 0, 1030, 720, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    g_pMainWnd = this;
    return 0;
}

void CMainWnd::StartSession(const CString&, const CString&, BOOL) {
    // The portal session start comes with the portal's own code.
}

BOOL CMainWnd::OnCopyData(HWND, COPYDATASTRUCT*) {
    // Commands from players and from a second client come with the player protocol.
    return FALSE;
}
