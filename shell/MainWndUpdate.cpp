// The main window's side of updates: the once-per-run update check and
// the hand-over of a downloaded release to the updater at start.

#include "shell/MainWnd.h"
#include "shell/UpdaterStart.h"

void CMainWnd::StartUpdateThread() {}

void CMainWnd::LaunchPendingUpdate() {
    // An installation cut short comes first: the updater puts the folder
    // right (and installs the release again) before anything else runs.
    UpdaterStart start = DecideUpdaterStartFor(m_state.AppDir(), m_state.IniPath());
    if (start.launch) {
        m_seams.launchProcess(m_state.AppDir() + L"Velpatch.exe", start.argument, m_state.AppDir());
        return;
    }
}
