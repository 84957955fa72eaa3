#pragma once
// Check mode's work before anything is installed: read the release manifest
// from the update host, and when it names a release newer than the client,
// download the archive into bin, verify its MD5 and record it as the pending
// update.

#include "framework/CString.h"

enum class UpdateCheckOutcome {
    kNothingToDo,  // no manifest, incomplete manifest, no client, or no newer release
    kFailed,       // the download failed or its MD5 differs: the download is deleted
    kReady,        // the archive is verified and recorded
};

struct UpdateCheckResult {
    UpdateCheckOutcome outcome = UpdateCheckOutcome::kNothingToDo;
    CString archivePath;  // for kReady
};

// Where check mode's downloads land (in the work folder), the temporary
// files of a download cut short included.
CString GetUpdateDownloadDir(const CString& programDir);
// Removes what a killed download left: the download folder's files, and
// the "vpd*.tmp" files earlier versions left in bin. Only while holding the
// one-updater lock, so that no download of a running updater is touched.
void RemoveDownloadLeftovers(const CString& programDir);

// programDir ends with a backslash; the update host is the setting "update"
// of section "hosts" in programDir + "bin\Config.ini".
UpdateCheckResult CheckReleaseManifest(const CString& programDir);
