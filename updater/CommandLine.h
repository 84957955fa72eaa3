#pragma once
// The updater's command line: the whole text after the program name, blanks
// trimmed at both ends, neither split nor unquoted. The client passes the
// path of the recorded release archive as it is; "update" (exactly, same
// case) asks the updater to check the release manifest itself.

#include "framework/CString.h"

#include "shell/common/UpdaterWork.h"

enum class UpdaterMode {
    kNone,     // empty command line: nothing to do
    kCheck,    // "update"
    kInstall,  // anything else: the text is the archive path
};

struct UpdaterCommand {
    UpdaterMode mode = UpdaterMode::kNone;
    CString text;  // the trimmed command line
};

UpdaterCommand ParseUpdaterCommandLine(const wchar_t* rawCommandLine);
