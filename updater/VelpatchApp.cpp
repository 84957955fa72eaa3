#include "updater/VelpatchApp.h"

#include "shell/common/FileUtils.h"
#include "updater/CommandLine.h"
#include "updater/InstallTransaction.h"
#include "updater/UpdateCheck.h"

Velpatch theApp;

BOOL Velpatch::InitInstance() {
    CWinApp::InitInstance();
    // An empty command line asks for nothing: end before anything is touched.
    UpdaterCommand command = ParseUpdaterCommandLine(m_lpCmdLine);
    if (command.mode == UpdaterMode::kNone) return FALSE;

    CString programDir = GetModuleDir();
    // One updater at a time, taken before anything else: a second start
    // (the client started again during an installation, say) ends here
    // without touching the folder, the processes or the settings.
    m_lock = std::make_unique<UpdaterLock>(programDir);
    if (!m_lock->Acquire(0)) return FALSE;

    UpdaterSeams seams = UpdaterSeams::Real();
    // A journal left by a killed run is dealt with before anything else
    // touches the work folder: undone when it was cut short, finished when
    // it was committed.
    RecoveryOutcome recovery = RecoverInstall(programDir, seams.install);
    RemoveDownloadLeftovers(programDir);
    RemoveInstallLeftovers(programDir);
    if (recovery == RecoveryOutcome::kIncomplete) {
        // Nothing may be installed over a half-restored folder; the next
        // start tries again.
        seams.showUpdateError(nullptr);
        return FALSE;
    }

    m_oleSession.emplace();
    if (!m_gdiplusSession.emplace().IsStarted()) return FALSE;

    m_mainWnd = std::make_unique<CMainWnd>(std::move(seams), programDir);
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
    // The sessions end here, in the reverse order of their start, while
    // the program is still whole (not at static destruction).
    m_gdiplusSession.reset();
    m_oleSession.reset();
    m_lock.reset();
    return CWinApp::ExitInstance();
}
