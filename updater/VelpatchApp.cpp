#include "updater/VelpatchApp.h"

#include "shell/common/FileUtils.h"
#include "updater/CommandLine.h"
#include "updater/InstallTransaction.h"

Velpatch theApp;

BOOL Velpatch::InitInstance() {
    CWinApp::InitInstance();
    // An empty command line asks for nothing: end before anything is touched.
    UpdaterCommand command = ParseUpdaterCommandLine(m_lpCmdLine);
    if (command.mode == UpdaterMode::kNone) return FALSE;

    m_oleSession.emplace();
    if (!m_gdiplusSession.emplace().IsStarted()) return FALSE;

    CString programDir = GetModuleDir();
    // What an earlier installation moved aside is no longer in use.
    RemoveInstallLeftovers(programDir);

    m_mainWnd = std::make_unique<CMainWnd>(UpdaterSeams::Real(), programDir);
    if (!m_mainWnd->IsWindow()) return FALSE;
    m_pMainWnd = m_mainWnd.get();

    if (command.mode == UpdaterMode::kCheck) {
        m_mainWnd->StartUpdateCheck(command.text);
        m_mainWnd->ShowWindow(SW_HIDE);
    } else {
        m_mainWnd->StartInstall(command.text);
    }
    m_mainWnd->UpdateWindow();
    return TRUE;
}

int Velpatch::ExitInstance() {
    m_pMainWnd = nullptr;
    // Images and windows go before GDI+ does.
    m_mainWnd.reset();
    return CWinApp::ExitInstance();
}
