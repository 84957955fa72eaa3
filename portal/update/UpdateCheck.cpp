#include "portal/update/UpdateCheck.h"

#include <map>
#include <memory>
#include <mutex>

#include "framework/Guard.h"
#include "shell/common/FileDigest.h"
#include "shell/common/FileUtils.h"
#include "shell/common/IniFile.h"
#include "shell/common/InputRules.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/ProgramFolder.h"
#include "shell/common/ReleaseManifest.h"
#include "shell/common/Settings.h"
#include "shell/common/Version.h"
#include "shell/net/WebDownload.h"

const wchar_t kStatVersion[] = L"1.0.0.20";

namespace {

// The updater is small; a release may take a while on a slow line, but a
// host that trickles must not hold the thread for ever.
constexpr DownloadLimits kUpdaterLimits = {10000, 30000, 5 * 60 * 1000};
constexpr DownloadLimits kArchiveLimits = {10000, 30000, 30 * 60 * 1000};

const wchar_t kDownloadFolder[] = L"VelboxDownload";

// Empties the download folder (what a quit in mid-download left) and makes it.
CString PrepareDownloadDir(const CString& programDir) {
    const CString dir = GetUpdateCheckDownloadDir(programDir);
    WIN32_FIND_DATAW found = {};
    HANDLE find = ::FindFirstFileW(dir + L"*", &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ::DeleteFileW(dir + found.cFileName);
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    ::CreateDirectoryW(programDir + kBinFolder, nullptr);
    ::CreateDirectoryW(dir.Left(dir.GetLength() - 1), nullptr);
    return dir;
}

void RemoveDownloadDir(const CString& programDir) {
    const CString dir = GetUpdateCheckDownloadDir(programDir);
    ::RemoveDirectoryW(dir.Left(dir.GetLength() - 1));
}

bool Stopped(const UpdateCheckSettings& settings) {
    return settings.stop && settings.stop->load();
}

// Waits delayMs, or less when the window goes meanwhile.
void WaitBeforeStart(const UpdateCheckSettings& settings) {
    constexpr DWORD kSliceMs = 50;
    for (DWORD waited = 0; waited < settings.delayMs && !Stopped(settings); waited += kSliceMs) {
        ::Sleep(settings.delayMs - waited < kSliceMs ? settings.delayMs - waited : kSliceMs);
    }
}

// Downloads url into the download folder under name and lets it take the
// target's name once its digest is md5.
bool DownloadVerified(const UpdateCheckSettings& settings, const CString& url, const CString& downloadDir,
                      const CString& name, const CString& target, const CString& md5,
                      const DownloadLimits& limits) {
    // Nothing to verify against: not even worth the request.
    if (md5.IsEmpty() || Stopped(settings)) return false;
    const CString download = downloadDir + name;
    // A window gone meanwhile takes nothing more: the download goes too.
    if (!DownloadToFileWithin(url, download, limits) || Stopped(settings)) {
        ::DeleteFileW(download);
        return false;
    }
    return MoveVerifiedDownload(download, target, md5);
}

UpdateCheckOutcome UpdateFromManifest(const UpdateCheckSettings& settings, const ClientManifest& manifest,
                                      const CString& updateBase, UpdateCheckReport& report) {
    // Part by part: 1.0.1.0 is newer than 1.0.0.20. A manifest without a
    // version is older than every client.
    if (CompareVersions(settings.fileVersion, manifest.version) >= 0)
        return UpdateCheckOutcome::kNothingNewer;
    const CString downloadDir = PrepareDownloadDir(settings.programDir);

    // The updater first: the release is installed by the updater that came with it.
    const CString updater = settings.programDir + kUpdaterProgram;
    if (CompareVersions(GetFileVersionString(updater, kFileVersionValue), manifest.updaterVersion) < 0) {
        // The old updater stays until the new one is verified; a mismatch or
        // a failed replace keeps it and ends the check.
        if (!DownloadVerified(settings, GetUpdaterProgramUrl(updateBase), downloadDir, kUpdaterProgram,
                              updater, manifest.updaterMd5, kUpdaterLimits)) {
            return UpdateCheckOutcome::kUpdaterRefused;
        }
        report.updaterReplaced = true;
    }

    const CString name = ArchiveNameFromLink(manifest.link);
    const CString archive = PendingArchivePath(settings.programDir, name);
    if (archive.IsEmpty()) return UpdateCheckOutcome::kArchiveRefused;
    // A refused archive leaves the earlier "UName" and "ver" as they were.
    if (!DownloadVerified(settings, manifest.link, downloadDir, name, archive, manifest.archiveMd5,
                          kArchiveLimits)) {
        return UpdateCheckOutcome::kArchiveRefused;
    }
    RecordPendingUpdate(settings.iniPath, name, manifest.version);
    return UpdateCheckOutcome::kArchiveRecorded;
}

// Reports wait here between the thread's post and the window's take. The
// tickets make a post from anywhere else harmless: it names no report.
// Never destroyed: a thread may still deposit while the process ends.
struct ReportBox {
    std::mutex lock;
    std::map<LPARAM, UpdateCheckReport> reports;
    LPARAM lastTicket = 0x5e00;
};

ReportBox& Reports() {
    static ReportBox* box = new ReportBox;
    return *box;
}

LPARAM DepositReport(const UpdateCheckReport& report) {
    ReportBox& box = Reports();
    std::lock_guard<std::mutex> hold(box.lock);
    const LPARAM ticket = ++box.lastTicket;
    box.reports[ticket] = report;
    return ticket;
}

struct ThreadStart {
    HWND window;
    UINT message;
    UpdateCheckSettings settings;
    UpdateCheckSeams seams;
};

DWORD WINAPI UpdateCheckThread(void* parameter) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
    return GuardedCall<DWORD>("UpdateCheckThread", 1, [&]() -> DWORD {
        const UpdateCheckReport report = RunUpdateCheck(start->settings, start->seams);
        const LPARAM ticket = DepositReport(report);
        if (!::PostMessageW(start->window, start->message, 0, ticket)) {
            UpdateCheckReport dropped;
            TakeUpdateCheckReport(ticket, dropped);
        }
        return report.outcome == UpdateCheckOutcome::kOffline ? 0 : 1;
    });
}

}  // namespace

void ReportStat(const CString& statsBase, const CString& from, const CString& version, const CString& mac,
                const CString& type) {
    const CString url = statsBase + L"/do?from=" + PercentEncodeValue(from) + L"&version=" +
                        PercentEncodeValue(version) + L"&mac=" + PercentEncodeValue(mac) + L"&type=" +
                        PercentEncodeValue(type);
    // Within HttpGetString's own limits: the launch count that follows the
    // report is written at most those limits later, whatever the host does.
    HttpGetString(url, nullptr);
}

CString GetUpdateCheckDownloadDir(const CString& programDir) {
    return BinFilePath(programDir, kDownloadFolder) + L"\\";
}

UpdateCheckReport RunUpdateCheck(const UpdateCheckSettings& settings, const UpdateCheckSeams& seams) {
    UpdateCheckReport report;
    report.launchCount = settings.launchCount;
    WaitBeforeStart(settings);
    if (Stopped(settings)) {
        report.outcome = UpdateCheckOutcome::kStopped;
        return report;
    }
    const bool online = seams.isNetworkAlive();
    if (!online) return report;

    CString from = settings.uid;
    if (!settings.suid.IsEmpty()) from += L"_" + settings.suid;
    ReportStat(ReadHostBase(settings.iniPath, HostRole::kStats), from, kStatVersion,
               seams.macAddress(), L"start");

    // A zero counter stays zero: the first-run guide raises it.
    if (report.launchCount != 0 && !Stopped(settings)) {
        ++report.launchCount;
        CIniFile(settings.iniPath).WriteInt(kLaunchCountKey, report.launchCount);
    }

    const CString updateBase = ReadHostBase(settings.iniPath, HostRole::kUpdate);
    // The same manifest the updater reads, within the same limits.
    const CString cached = FetchToCacheWithin(GetManifestUrl(updateBase), nullptr, kReleaseManifestLimits);
    const ClientManifest manifest = ReadClientManifest(cached);
    // An empty or odd name would address the Run key's default value or
    // another key: the name in use stays.
    if (IsUsableRunValueName(manifest.runValueName)) report.runValueName = manifest.runValueName;

    report.outcome = UpdateFromManifest(settings, manifest, updateBase, report);
    RemoveDownloadDir(settings.programDir);
    return report;
}

bool StartUpdateCheckThread(HWND window, UINT message, UpdateCheckSettings settings, UpdateCheckSeams seams) {
    auto* start = new ThreadStart{window, message, std::move(settings), std::move(seams)};
    HANDLE thread = ::CreateThread(nullptr, 0, &UpdateCheckThread, start, 0, nullptr);
    if (!thread) {
        delete start;
        return false;
    }
    ::CloseHandle(thread);
    return true;
}

bool TakeUpdateCheckReport(LPARAM ticket, UpdateCheckReport& report) {
    ReportBox& box = Reports();
    std::lock_guard<std::mutex> hold(box.lock);
    auto found = box.reports.find(ticket);
    if (found == box.reports.end()) return false;
    report = found->second;
    box.reports.erase(found);
    return true;
}
