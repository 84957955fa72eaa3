/*
 * Decides whether the starting client must launch the updater, and with which command line.
 * DecideUpdaterStartFor gathers the facts from disk, and DecideUpdaterStart weighs them without
 * touching any file.
 */
#include "portal/update/UpdaterStart.h"

#include "shell/common/FileUtils.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/UpdaterWork.h"

UpdaterStart DecideUpdaterStart(JournalState journal, bool updaterAtWork, const CString& recordedArchive) {
    UpdaterStart start;
    if (journal == JournalState::kNone || updaterAtWork) return start;
    start.launch = true;
    // A committed journal only needs tidying up: check mode does that and
    // leaves the running client alone.
    const bool installAgain = journal == JournalState::kUncommitted && !recordedArchive.IsEmpty();
    start.argument = installAgain ? recordedArchive : CString(kCheckModeText);
    return start;
}

UpdaterStart DecideUpdaterStartFor(const CString& programDir, const CString& iniPath) {
    CString archive = PendingArchivePath(programDir, ReadPendingUpdate(iniPath).archiveName);
    // A recorded archive that is gone counts as none, so an uncommitted journal then leads to
    // check mode.
    if (!archive.IsEmpty() && !FileExists(archive)) archive.Empty();
    return DecideUpdaterStart(ReadInstallJournalState(programDir), IsUpdaterAtWork(programDir), archive);
}
