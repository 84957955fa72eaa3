/*
 * Runs the client's process from start to exit. InitInstance sets up error handling, the log, OLE
 * and GDI+, then checks the named mutex. The first instance makes the main window and starts a
 * session from its command line; a later one passes its game to the running window and gives up.
 * ExitInstance undoes the setup, with the window object going first.
 */
#include "shell/GameClient.h"

#include <ole2.h>

#include <cstdlib>
#include <memory>

#include "shell/MainWnd.h"
#include "framework/skin/GdiPlus.h"
#include "shell/SingleInstance.h"
#include "shell/common/CopyData.h"
#include "shell/common/Log.h"

CString g_strServerId;
CString g_strGameId;

const wchar_t kClientMutexName[] = L"nuskGorvo";
const wchar_t kClientWindowProperty[] = L"Plaxa";

// Ends the process on an unhandled exception without the system's error dialog.
LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

// Returning lets the C runtime function that got the bad argument fail with an error instead of
// ending the process.
void InvalidParameterHandler(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, uintptr_t) {}

CGameClient::CGameClient() = default;

BOOL CGameClient::InitInstance() {
    ::SetUnhandledExceptionFilter(TopLevelExceptionFilter);
    _set_invalid_parameter_handler(InvalidParameterHandler);
    CWinApp::InitInstance();

    g_log.name = L"nusk";
    InitLogPath();
    StartLog();

    m_oleStarted = SUCCEEDED(::OleInitialize(nullptr));
    SetRegistryKey(L"nuskGame");

    Gdiplus::GdiplusStartupInput gdiplusInput;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplusInput, nullptr);

    CString line(m_lpCmdLine);
    line.Trim();

    if (!CheckSingleInstance()) return FALSE;

    CMainWnd* mainWnd = CreateMainWindow();
    // Must be set before DispatchCommandLine, which takes the window from this member.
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
    auto mainWnd = std::make_unique<CMainWnd>(ClientSeams::Real());
    if (!mainWnd->Create()) return nullptr;
    return mainWnd.release();
}

void CGameClient::DispatchCommandLine(const CString& trimmedLine) {
    auto* mainWnd = static_cast<CMainWnd*>(m_pMainWnd);
    if (!mainWnd || !mainWnd->IsWindow()) return;
    ClientStartRequest request = ParseClientCommandLine(trimmedLine);
    // The delay blocks this thread, so the window handles no messages until it is over.
    if (request.delayMs) ::Sleep(request.delayMs);
    mainWnd->StartSession(request.gameId, request.serverId, request.autoLogin);
    mainWnd->ShowWindow(request.show ? SW_SHOW : SW_HIDE);
    mainWnd->UpdateWindow();
}

BOOL CGameClient::CheckSingleInstance() {
    m_hMutex = ::CreateMutexW(nullptr, TRUE, kClientMutexName);
    // The error code must be read right after CreateMutexW: the handle is valid even when the
    // mutex already existed, and only the code tells the two cases apart.
    if (IsFirstClientStart(m_hMutex, ::GetLastError())) return TRUE;
    if (m_hMutex) ::CloseHandle(m_hMutex);
    m_hMutex = nullptr;

    // Walks the top-level windows and stops at the first one carrying the client's property. If
    // none has it, nothing is forwarded and this start still ends.
    for (HWND hwnd = ::GetWindow(::GetDesktopWindow(), GW_CHILD); hwnd && ::IsWindow(hwnd);
         hwnd = ::GetWindow(hwnd, GW_HWNDNEXT)) {
        if (!::GetPropW(hwnd, kClientWindowProperty)) continue;
        if (::IsIconic(hwnd)) {
            ::ShowWindow(hwnd, SW_RESTORE);
            ::SetForegroundWindow(hwnd);
            ::UpdateWindow(hwnd);
            ForwardCommandLine(hwnd);
        } else {
            ForwardCommandLine(hwnd);
            ::ShowWindow(hwnd, SW_SHOW);
            ::SetForegroundWindow(hwnd);
        }
        break;
    }
    return FALSE;
}

void CGameClient::ForwardCommandLine(HWND target) {
    CString text;
    // A command line that yields no game text sends nothing; the running window is still brought
    // forward.
    if (!GetForwardedGameText(CString(m_lpCmdLine), text)) return;
    if (!SendCopyData(target, CD_OPEN_GAME, text)) WriteLog(L"the running client did not take the game over");
}

int CGameClient::ExitInstance() {
    // The main window object goes first: should its window still exist, its
    // images must be freed while GDI+ is running.
    if (m_pMainWnd) {
        delete m_pMainWnd;
        m_pMainWnd = nullptr;
    }
    if (m_gdiplusToken) {
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
        m_gdiplusToken = 0;
    }
    // Closing the last handle removes the mutex name, so a later start can create it anew.
    if (m_hMutex) {
        ::CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    if (m_oleStarted) {
        ::OleUninitialize();
        m_oleStarted = false;
    }
    return CWinApp::ExitInstance();
}
