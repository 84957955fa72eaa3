#include "updater/UpdateCheck.h"

#include <windows.h>

#include "shell/common/FileUtils.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/Settings.h"
#include "shell/common/Version.h"
#include "updater/FileDigest.h"
#include "updater/ReleaseManifest.h"
#include "updater/UpdateDownload.h"

namespace {

// A host that does not answer soon is taken as no manifest.
constexpr DWORD kManifestConnectTimeoutMs = 2000;

ReleaseManifest FetchReleaseManifest(const CString& url) {
    CString file = MakeTempDownloadFile();
    if (file.IsEmpty()) return ReleaseManifest();
    ReleaseManifest manifest;
    if (DownloadUrlToFile(url, file, kManifestConnectTimeoutMs)) manifest = ReadReleaseManifest(file);
    ::DeleteFileW(file);
    return manifest;
}

}  // namespace

UpdateCheckResult CheckReleaseManifest(const CString& programDir) {
    UpdateCheckResult result;
    CString iniPath = programDir + L"bin\\Config.ini";
    ReleaseManifest manifest = FetchReleaseManifest(GetManifestUrl(ReadHostBase(iniPath, HostRole::kUpdate)));
    if (!manifest.IsComplete()) return result;

    CString client = programDir + L"Velbox.exe";
    if (!FileExists(client)) return result;
    if (CompareVersions(GetFileVersionString(client, L"FileVersion"), manifest.version) >= 0) return result;

    CString archiveName = ArchiveNameFromLink(manifest.link);
    if (archiveName.IsEmpty()) return result;
    CString archive = PendingArchivePath(programDir, archiveName);
    // The download takes the archive's name only once it is verified: a
    // broken or wrong download never replaces a file of bin that happens to
    // bear that name.
    ::CreateDirectoryW(programDir + L"bin", nullptr);
    CString download = MakeTempDownloadFile(programDir + L"bin");
    if (download.IsEmpty() || !DownloadUrlToFile(manifest.link, download) ||
        !SameDigest(GetFileMd5(download), manifest.md5) ||
        !::MoveFileExW(download, archive, MOVEFILE_REPLACE_EXISTING)) {
        if (!download.IsEmpty()) ::DeleteFileW(download);
        result.outcome = UpdateCheckOutcome::kFailed;
        return result;
    }
    RecordPendingUpdate(iniPath, archiveName, manifest.version);
    result.outcome = UpdateCheckOutcome::kReady;
    result.archivePath = archive;
    return result;
}
