#pragma once
// Whether the client starts the updater as it starts, for an installation
// that was cut short. A killed installation leaves its journal in the work
// folder and the program folder half replaced; nothing may run over it until
// the updater has put it right. The updater does that first thing at every
// start, holding its lock, so the client only has to start it, and must not
// while another updater holds the lock.

#include "framework/CString.h"
#include "shell/common/UpdaterWork.h"

struct UpdaterStart {
    bool launch = false;
    // The updater's command line: after an installation cut short, the
    // recorded archive, so that the updater installs it again once the folder
    // is whole; otherwise "update", which repairs or tidies up the folder and
    // then only checks the manifest.
    CString argument;
};

// journal: the work folder's journal; updaterAtWork: another updater holds
// the lock; recordedArchive: the full path of the recorded release archive
// when it exists, else empty.
UpdaterStart DecideUpdaterStart(JournalState journal, bool updaterAtWork, const CString& recordedArchive);

// The same for the program folder as it is now (programDir ends with a
// backslash; iniPath is its bin\Config.ini).
UpdaterStart DecideUpdaterStartFor(const CString& programDir, const CString& iniPath);
