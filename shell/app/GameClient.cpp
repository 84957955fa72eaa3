#include "shell/app/GameClient.h"

#include <cstdlib>
#include <memory>

#include "framework/skin/GdiPlus.h"
#include "shell/mainwnd/MainWnd.h"
#include "portal/signin/PortalDialogs.h"
#include "shell/app/RealSeams.h"
#include "shell/common/SingleInstance.h"
#include "portal/web/WebDlg.h"
#include "shell/common/CopyData.h"
#include "shell/common/Log.h"

const wchar_t kClientMutexName[] = L"nuskGorvo";

CGameClient::CGameClient() = default;

BOOL CGameClient::InitInstance() {
    InstallCrashPolicy();
    CWinApp::InitInstance();

    g_log.name = L"nusk";
    InitLogPath();
    StartLog();

    // What the exception guards swallow, and a seam reached empty, go to
    // the log from here on: the client has no error output anyone sees.
    ReportToLog();

    CString line(m_lpCmdLine);
    line.Trim();

    // A second start only hands over to the running client: it never needs
    // OLE or GDI+, and starting them (GDI+ loads its library) would delay
    // the hand-over.
    if (!CheckSingleInstance()) return FALSE;

    m_oleSession.emplace();
    SetRegistryKey(L"nuskGame");

    m_gdiplusSession.emplace();

    CMainWnd* mainWnd = CreateMainWindow();
    m_pMainWnd = mainWnd;
    if (!mainWnd) {
        // Without a window nothing could ever end this process, and it would
        // hold the single-instance mutex against every later start.
        return FALSE;
    }
    DispatchCommandLine(line);
    return TRUE;
}

CMainWnd* CGameClient::CreateMainWindow() {
    // The one place where the client meets the real machine.
    std::unique_ptr<CMainWnd> mainWnd = MakeClientFrame(*this);
    if (!mainWnd->Create()) return nullptr;
    return mainWnd.release();
}

void CGameClient::DispatchCommandLine(const CString& trimmedLine) {
    auto* mainWnd = static_cast<CMainWnd*>(m_pMainWnd);
    if (!mainWnd || !mainWnd->IsWindow()) return;
    ClientStartRequest request = ParseClientCommandLine(trimmedLine);
    if (request.delayMs) ::Sleep(request.delayMs);
    mainWnd->StartSession(request.gameId, request.serverId, request.autoLogin);
    mainWnd->ShowWindow(request.show ? SW_SHOW : SW_HIDE);
    mainWnd->UpdateWindow();
}

HWND CGameClient::CreateWebTab(IClientHost& host, const WebTabRequest& request) {
    return CWebDlg::Open(host, request);
}

void CGameClient::ShowPortalDialog(IClientHost& host, PortalDialog dialog, const CString& url) {
    RunPortalDialog(host, dialog, url);
}

BOOL CGameClient::CheckSingleInstance() {
    m_hMutex = ::CreateMutexW(nullptr, TRUE, kClientMutexName);
    if (IsFirstStart(m_hMutex, ::GetLastError())) return TRUE;
    if (m_hMutex) ::CloseHandle(m_hMutex);
    m_hMutex = nullptr;

    for (HWND hwnd = ::GetWindow(::GetDesktopWindow(), GW_CHILD); hwnd && ::IsWindow(hwnd);
         hwnd = ::GetWindow(hwnd, GW_HWNDNEXT)) {
        if (!::GetPropW(hwnd, kClientWindowProperty)) continue;
        // The running client's window belongs to another process: showing
        // it synchronously would wait for that process, and a hung client
        // would hang this start too. It repaints itself once shown.
        if (::IsIconic(hwnd)) {
            ::ShowWindowAsync(hwnd, SW_RESTORE);
            ::SetForegroundWindow(hwnd);
            ForwardCommandLine(hwnd);
        } else {
            ForwardCommandLine(hwnd);
            ::ShowWindowAsync(hwnd, SW_SHOW);
            ::SetForegroundWindow(hwnd);
        }
        break;
    }
    return FALSE;
}

void CGameClient::ForwardCommandLine(HWND target) {
    CString text;
    if (!GetForwardedGameText(CString(m_lpCmdLine), text)) return;
    if (!SendCopyData(target, CD_OPEN_GAME, text)) WriteLog(L"the running client did not take the game over");
}

int CGameClient::ExitInstance() {
    // The main window object goes first: should its window still exist, its
    // images must be freed while GDI+ is running, and its COM objects while
    // OLE is.
    if (m_pMainWnd) {
        delete m_pMainWnd;
        m_pMainWnd = nullptr;
    }
    // The sessions end here, in the reverse order of their start, while the
    // program is still whole (not at static destruction).
    m_gdiplusSession.reset();
    if (m_hMutex) {
        ::CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    m_oleSession.reset();
    return CWinApp::ExitInstance();
}
