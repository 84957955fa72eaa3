/*
 * Starts the player and takes it down again. InitInstance goes from sessions to arguments to
 * window, and any step that fails returns FALSE; ExitInstance undoes the same steps backwards.
 */
#include "player/VelstageApp.h"

#include "player/PlayerCommandLine.h"
#include "shell/common/CrashPolicy.h"

namespace {
CVelstage theApp;
}  // namespace

BOOL CVelstage::InitInstance() {
    InstallCrashPolicy();
    CWinApp::InitInstance();
    m_oleSession.emplace();
    m_gdiplusSession.emplace();

    PlayerLaunch launch;
    if (!ParsePlayerArguments(SplitCommandLine(::GetCommandLineW()), launch)) return FALSE;
    auto window = std::make_unique<CMainWnd>(launch.clientWnd, launch.url, launch.flag);
    if (!window->Create()) return FALSE;
    // Kept only once created: a window that fails is destroyed on return, while both sessions
    // still run.
    m_mainWnd = std::move(window);
    m_pMainWnd = m_mainWnd.get();
    m_mainWnd->ShowWindow(SW_SHOW);
    ::SetForegroundWindow(m_mainWnd->GetSafeHwnd());
    m_mainWnd->UpdateWindow();
    return TRUE;
}

int CVelstage::ExitInstance() {
    // This raw pointer must not outlast the window that m_mainWnd owns.
    m_pMainWnd = nullptr;
    m_mainWnd.reset();
    m_gdiplusSession.reset();
    m_oleSession.reset();
    return CWinApp::ExitInstance();
}
