#include "updater/UpdateCheck.h"

#include <windows.h>

#include "shell/common/FileDigest.h"
#include "shell/common/FileUtils.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/ProgramFolder.h"
#include "shell/common/ReleaseManifest.h"
#include "shell/common/Settings.h"
#include "shell/common/UpdaterWork.h"
#include "shell/common/Version.h"
#include "shell/net/WebDownload.h"

namespace {

// A host that does not answer soon is taken as no manifest. A manifest is a
// few lines: its size bound (kReleaseManifestLimits) keeps it in memory
// until it is whole, so that nothing of a given-up request is left in the
// folder, even when the process ends before the request does.
// Check mode runs hidden and holds the one-updater lock: a host that
// trickles a release must not keep it for ever.
constexpr DownloadLimits kArchiveLimits = {10000, 30000, 20 * 60 * 1000};

const wchar_t kManifestFileName[] = L"start.ini";

// Every download lands here first; the helper's own temporary file too.
CString MakeDownloadDir(const CString& programDir) {
    CString workDir = GetUpdaterWorkDir(programDir);
    ::CreateDirectoryW(programDir + kBinFolder, nullptr);
    ::CreateDirectoryW(workDir.Left(workDir.GetLength() - 1), nullptr);
    CString downloadDir = GetUpdateDownloadDir(programDir);
    ::CreateDirectoryW(downloadDir.Left(downloadDir.GetLength() - 1), nullptr);
    return downloadDir;
}

ReleaseManifest FetchReleaseManifest(const CString& url, const CString& downloadDir) {
    CString file = downloadDir + kManifestFileName;
    ReleaseManifest manifest;
    if (DownloadToFileWithin(url, file, kReleaseManifestLimits)) manifest = ReadReleaseManifest(file);
    ::DeleteFileW(file);
    return manifest;
}

UpdateCheckResult DownloadNewerRelease(const CString& programDir, const CString& downloadDir);

}  // namespace

CString GetUpdateDownloadDir(const CString& programDir) {
    return GetUpdaterWorkDir(programDir) + L"download\\";
}

void RemoveDownloadLeftovers(const CString& programDir) {
    CString downloadDir = GetUpdateDownloadDir(programDir);
    WIN32_FIND_DATAW found = {};
    HANDLE find = ::FindFirstFileW(downloadDir + L"*", &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileW(downloadDir + found.cFileName);
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(downloadDir.Left(downloadDir.GetLength() - 1));
    // Where earlier versions of the updater downloaded into bin itself.
    CString bin = programDir + kBinFolder + L"\\";
    find = ::FindFirstFileW(bin + L"vpd*.tmp", &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ::DeleteFileW(bin + found.cFileName);
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
}

UpdateCheckResult CheckReleaseManifest(const CString& programDir) {
    CString downloadDir = MakeDownloadDir(programDir);
    UpdateCheckResult result = DownloadNewerRelease(programDir, downloadDir);
    // Emptied by now: the manifest and a failed download are deleted, a
    // verified one has moved into bin.
    ::RemoveDirectoryW(downloadDir.Left(downloadDir.GetLength() - 1));
    CString workDir = GetUpdaterWorkDir(programDir);
    ::RemoveDirectoryW(workDir.Left(workDir.GetLength() - 1));
    return result;
}

namespace {

UpdateCheckResult DownloadNewerRelease(const CString& programDir, const CString& downloadDir) {
    UpdateCheckResult result;
    CString iniPath = BinFilePath(programDir, kConfigIniName);
    ReleaseManifest manifest =
        FetchReleaseManifest(GetManifestUrl(ReadHostBase(iniPath, HostRole::kUpdate)), downloadDir);
    if (!manifest.IsComplete()) return result;

    CString client = programDir + kClientProgram;
    if (!FileExists(client)) return result;
    if (CompareVersions(GetFileVersionString(client, kFileVersionValue), manifest.version) >= 0)
        return result;

    CString archiveName = ArchiveNameFromLink(manifest.link);
    CString archive = PendingArchivePath(programDir, archiveName);
    if (archive.IsEmpty()) return result;
    // The download takes the archive's name in bin only once it is
    // complete and verified: a broken or wrong download never replaces a
    // file of bin that happens to bear that name.
    CString download = downloadDir + archiveName;
    if (!DownloadToFileWithin(manifest.link, download, kArchiveLimits) ||
        !MoveVerifiedDownload(download, archive, manifest.md5)) {
        ::DeleteFileW(download);
        result.outcome = UpdateCheckOutcome::kFailed;
        return result;
    }
    RecordPendingUpdate(iniPath, archiveName, manifest.version);
    result.outcome = UpdateCheckOutcome::kReady;
    result.archivePath = archive;
    return result;
}

}  // namespace
