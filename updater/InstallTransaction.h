#pragma once
// Installing a release archive so that the program folder ends either fully
// updated or exactly as it was, even when the updater is killed half-way.
// The archive is first unpacked whole into a staging folder beside the
// program and checked and flushed; only then is each file put in place, the
// old one moved aside first (a running program's file can be renamed, so
// this replaces the alarm clock and the updater itself too). Every step is
// written to a journal on disk before it is made, and a committed mark ends
// the journal once every file is in place. Whoever finds a journal without
// that mark (the next updater start, holding the one-updater lock) undoes
// its steps; moved-aside files are only ever deleted once their journal is
// committed or fully undone.

#include <windows.h>

#include <functional>
#include <string>

#include "framework/CString.h"

// Entries unpacked so far out of all of them (1..total as they are written).
using UnpackProgress = std::function<void(int done, int total)>;

// Unpacks every entry of archive below folder, reporting progress after each
// entry; false when the archive cannot be read or an entry cannot be written.
bool UnpackArchive(const CString& archive, const CString& folder, const UnpackProgress& progress);
// The number of entries of archive that are files (not folders); -1 when it
// cannot be read.
int CountArchiveFiles(const CString& archive);

// What installing touches that differs in a test; made with the real ones.
// Called on the thread that installs or recovers: the install thread, or
// the UI thread for the recovery at start.
struct InstallSeams {
    // Every rename of the replacement and of its undo (MoveFileExW).
    std::function<bool(const wchar_t* from, const wchar_t* to, DWORD flags)> moveFile =
        [](const wchar_t* from, const wchar_t* to, DWORD flags) {
            return ::MoveFileExW(from, to, flags) != FALSE;
        };
    // Called with each journal line (UTF-8, without its line end) before it is
    // written, and so before its step is made; none by default.
    std::function<void(const std::string& line)> beforeJournalLine;
    // The pause between two attempts of an undo step.
    std::function<void(DWORD milliseconds)> pause = [](DWORD milliseconds) { ::Sleep(milliseconds); };

    static InstallSeams Real();
};

enum class InstallOutcome {
    kInstalled,           // every file of the archive is in place
    kUnpackFailed,        // the archive could not be unpacked or checked, or holds one of the
                          // user's files in bin (IsSystemBinPath); nothing was touched
    kReplaceFailed,       // a file could not be put in place; everything was put back
    kRollbackIncomplete,  // putting back failed too: journal and moved-aside files stay for the next start
};

// Where installations keep their journal, staging and moved-aside files:
// programDir + "bin\VelpatchWork\".
CString GetInstallWorkDir(const CString& programDir);

enum class RecoveryOutcome {
    kNothingToDo,  // no journal
    kRolledBack,   // a cut-short installation was undone; the archive and the keys stay
    kCompleted,    // a committed installation was tidied up: archive deleted, keys cleared
    kIncomplete,   // a step could not be undone: journal and moved-aside files stay
};

// Run at every updater start while holding the one-updater lock, before
// anything else touches the work folder.
RecoveryOutcome RecoverInstall(const CString& programDir, const InstallSeams& seams = InstallSeams::Real());

// Removes what earlier installations left in the work folder. Nothing is
// removed while a journal is there (that is RecoverInstall's); files that
// are still in use (a program that still runs from its moved-aside file)
// stay for the next run.
void RemoveInstallLeftovers(const CString& programDir);

// Removes a committed journal once the archive and the keys are dealt with.
void CloseInstallJournal(const CString& programDir);

// The whole installation: a journal left by an earlier run recovered first,
// archive unpacked into a fresh staging folder and checked, files replaced,
// committed, staging and moved-aside files removed. After kInstalled the
// caller deletes the archive, clears the keys and then CloseInstallJournal.
InstallOutcome InstallArchive(const CString& programDir, const CString& archive,
                              const UnpackProgress& progress, CString* failedPath = nullptr,
                              const InstallSeams& seams = InstallSeams::Real());
