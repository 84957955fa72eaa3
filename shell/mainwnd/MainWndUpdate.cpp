// The main window's side of updates: the once-per-run update check and
// the hand-over of a downloaded release to the updater at start.

#include "shell/mainwnd/MainWnd.h"
#include "portal/update/UpdateCheck.h"
#include "portal/update/UpdaterStart.h"
#include "shell/common/FileUtils.h"
#include "shell/common/IniFile.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/ProgramFolder.h"
#include "shell/common/UpdaterWork.h"
#include "shell/common/Version.h"

void CMainWnd::StartUpdateThread() {
    if (m_bUpdateCheckStarted || !m_hWnd) return;
    UpdateCheckSettings settings;
    settings.programDir = m_state.AppDir();
    settings.iniPath = m_state.IniPath();
    settings.fileVersion = m_state.FileVersion();
    settings.uid = m_state.Uid();
    settings.suid = m_state.Suid();
    settings.launchCount = m_state.Num();
    settings.stop = m_updateCheckStop.Flag();
    m_bUpdateCheckStarted =
        StartUpdateCheckThread(m_hWnd, WM_UPDATE_CHECK_REPORT, settings, m_updateCheckSeams);
}

void CMainWnd::OnUpdateCheckReport(LPARAM ticket) {
    UpdateCheckReport report;
    if (!TakeUpdateCheckReport(ticket, report)) return;
    if (report.launchCount > m_state.Num()) m_state.SetNum(report.launchCount);
    // Only a usable name arrives; the auto-start setting uses it from now on.
    if (!report.runValueName.IsEmpty()) {
        m_state.SetRunKeyName(report.runValueName);
        CIniFile(m_state.IniPath()).WriteString(kRunKeyNameKey, report.runValueName);
    }
}

void CMainWnd::LaunchPendingUpdate() {
    // An installation cut short comes first: the updater puts the folder
    // right (and installs the release again) before anything else runs.
    UpdaterStart start = DecideUpdaterStartFor(m_state.AppDir(), m_state.IniPath());
    if (start.launch) {
        m_seams.launchProcess(m_state.AppDir() + kUpdaterProgram, start.argument, m_state.AppDir());
        return;
    }
    const PendingUpdate pending = ReadPendingUpdate(m_state.IniPath());
    // Empty for a name that is not a plain file name of bin, or is one of the system's own.
    const CString archive = PendingArchivePath(m_state.AppDir(), pending.archiveName);
    if (archive.IsEmpty() || !FileExists(archive)) return;
    const CString updater = m_state.AppDir() + kUpdaterProgram;
    if (!FileExists(updater)) return;
    // Part by part, as the updater compares: a recorded release that is not
    // newer than this client stays where it is.
    if (CompareVersions(m_state.FileVersion(), pending.version) >= 0) return;
    // An updater at work on this folder installs already.
    if (IsUpdaterAtWork(m_state.AppDir())) return;
    // The updater takes its whole command line as the archive's path: not quoted.
    m_seams.shellOpen(updater, archive, CString(), SW_SHOW);
}
