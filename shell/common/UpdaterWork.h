#pragma once
// What the client and the updater agree on about an installation in
// progress: the work folder in bin, the journal the updater keeps there, the
// one-updater lock of a program folder, and the names in bin that belong to
// the system and never name a release archive.

#include <windows.h>

#include "framework/CString.h"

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

// One updater at a time per program folder: a named mutex whose name comes
// from the folder's full path (letter case and short names do not matter).
// The owner holds it from its start to its end; a killed owner gives it up.
class UpdaterLock {
public:
    explicit UpdaterLock(const CString& programDir);
    ~UpdaterLock();
    UpdaterLock(const UpdaterLock&) = delete;
    UpdaterLock& operator=(const UpdaterLock&) = delete;

    // Takes the lock, waiting up to waitMs; true when this object holds it.
    bool Acquire(DWORD waitMs = 0);
    bool IsHeld() const { return m_held; }
    void Release();

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};

// True while another updater holds the lock of programDir.
bool IsUpdaterAtWork(const CString& programDir);

// For the client at its start: an installation was cut short (a journal is
// left) and no updater is at work on it, so the updater must be started to
// put the folder right before anything runs from it.
bool InstallNeedsRecovery(const CString& programDir);

// The system's own names in bin (the settings, reminder and log files and
// the work folder), compared as the file system compares them: without
// regard to letter case and after the trailing dots and blanks it drops.
bool IsSystemBinName(const wchar_t* name);
