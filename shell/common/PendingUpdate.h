#pragma once
// The release waiting to be installed. The client (after downloading and
// verifying a release archive) and the updater (after its own check) record
// it in section "main" of bin\Config.ini: "UName" is the archive's file name
// inside bin, "ver" its release version. The updater clears both when it has
// dealt with the archive.

#include "framework/CString.h"
// Names that come from outside (a manifest's link, the settings file) pass
// IsPlainFileName before they are joined to a folder.
#include "shell/common/InputRules.h"

struct PendingUpdate {
    CString archiveName;  // "UName"
    CString version;      // "ver"
};

// Empty fields when the file or the keys are missing.
PendingUpdate ReadPendingUpdate(const CString& iniPath);
void RecordPendingUpdate(const CString& iniPath, const wchar_t* archiveName, const wchar_t* version);
// Writes empty values (creating the file when it is missing).
void ClearPendingUpdate(const CString& iniPath);

// programDir + "bin\" + archiveName, or empty text when archiveName is not a
// plain file name (so that it can never address a file outside bin) or is
// one of the system's own names in bin (IsSystemBinName).
CString PendingArchivePath(const CString& programDir, const CString& archiveName);
