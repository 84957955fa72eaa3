#pragma once
// What the client and the updater agree on about an installation in
// progress: the work folder in bin, the journal the updater keeps there, the
// one-updater lock of a program folder, and the user's files in bin, which
// never name a release archive and which no release may replace.

#include <windows.h>

#include "framework/CString.h"
#include "shell/common/FolderLock.h"

// The updater's command line for check mode, as the client writes it: tidy up
// what an installation left, then check for a release. After every other
// mode the updater starts the client again.
constexpr wchar_t kCheckModeText[] = L"update";

// programDir + "bin\VelpatchWork\": staging, moved-aside files, the journal
// and the updater's downloads.
CString GetUpdaterWorkDir(const CString& programDir);
// The installation journal inside the work folder.
CString GetInstallJournalPath(const CString& programDir);

// The mark that ends a journal whose installation is complete.
extern const char kJournalCommitLine[];

enum class JournalState {
    kNone,         // no journal: no installation was cut short
    kUncommitted,  // an installation was cut short: its files must be put back
    kCommitted,    // an installation is complete but not yet tidied up
};
JournalState ReadInstallJournalState(const CString& programDir);

// One updater at a time per program folder: a lock named after the folder.
// The owner holds it from its start to its end; a killed owner gives it up.
class UpdaterLock : public FolderLock {
public:
    explicit UpdaterLock(const CString& programDir);
};

// True while another updater holds the lock of programDir.
bool IsUpdaterAtWork(const CString& programDir);

// For the client at its start: an installation was cut short (a journal is
// left) and no updater is at work on it, so the updater must be started to
// put the folder right before anything runs from it.
bool InstallNeedsRecovery(const CString& programDir);

// The user's files in bin, which no update may replace or delete: the
// settings file, the reminder file with every name the alarm clock's saves
// write beside it (its backups and their scratch names), the log, and the
// updater's work folder. Compared as the file system compares names:
// without regard to letter case and after the trailing dots and blanks it
// drops. The one rule for them: the update check, the pending archive's
// name and the installation all ask it.
bool IsSystemBinName(const wchar_t* name);

// A path below the program folder ("\" or "/" between its parts), as an
// archive entry or a file to install names it, that is one of the user's
// files in bin (IsSystemBinName) or lies below one.
bool IsSystemBinPath(const wchar_t* relativePath);
