#pragma once
// Installing a release archive so that the program folder ends either fully
// updated or exactly as it was. The archive is first unpacked whole into a
// staging folder beside the program; only then is each file put in place,
// the old one moved aside first (a running program's file can be renamed,
// so this replaces the alarm clock and the updater itself too). When a step
// fails, every step done so far is undone. Files moved aside are removed by a
// later run, once nothing runs from them any more.

#include <functional>

#include "framework/CString.h"

// Entries unpacked so far out of all of them (1..total as they are written).
using UnpackProgress = std::function<void(int done, int total)>;

// Unpacks every entry of archive below folder, reporting progress after each
// entry; false when the archive cannot be read or an entry cannot be written.
bool UnpackArchive(const CString& archive, const CString& folder, const UnpackProgress& progress);

enum class InstallOutcome {
    kInstalled,      // every file of the archive is in place
    kUnpackFailed,   // the archive could not be unpacked; nothing was touched
    kReplaceFailed,  // a file could not be put in place; everything was put back
};

// Where installations keep their staging and moved-aside files:
// programDir + "bin\VelpatchWork\".
CString GetInstallWorkDir(const CString& programDir);

// Removes what earlier installations left in the work folder. Files that are
// still in use (a program that still runs from its moved-aside file) stay
// for the next run.
void RemoveInstallLeftovers(const CString& programDir);

// Moves every file of stageDir to the same place below programDir, creating
// folders as needed; an existing file is first moved to the same place below
// asideDir. All or nothing: on failure everything is moved back, the folders
// made are removed, and failedPath names the file that could not be replaced.
bool ReplaceFromStage(const CString& stageDir, const CString& programDir, const CString& asideDir,
                      CString* failedPath);

// The whole installation: leftovers removed, archive unpacked into a fresh
// staging folder, files replaced, staging folder removed.
InstallOutcome InstallArchive(const CString& programDir, const CString& archive,
                              const UnpackProgress& progress, CString* failedPath = nullptr);
