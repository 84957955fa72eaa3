#pragma once
// The client's update check, once per run while online, on a thread of its
// own: it reports the start to the stats host, counts the launch, reads the
// release manifest, refreshes the updater program when the manifest names a
// newer one, and downloads, verifies and records a newer release archive,
// which the next start hands to the updater (CMainWnd::LaunchPendingUpdate).
//
// The thread gets copies of everything it needs and never touches the main
// window: what the window must take over (the launch counter, the Run value
// name) waits in a report that the thread announces by posting to the
// window's handle. A window that is gone by then loses nothing but the post.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

#include "framework/CString.h"
#include "framework/Seam.h"

struct UpdateCheckSettings {
    CString programDir;   // with its trailing backslash
    CString iniPath;      // bin\Config.ini; its "hosts" section names the stats and update hosts
    CString fileVersion;  // the client's own "FileVersion"
    CString uid;
    CString suid;
    int launchCount = 0;   // "num" as the window holds it
    DWORD delayMs = 3000;  // the wait before anything, so that the start is not slowed down
    // Set once the window has gone: the check stops at its next step and
    // writes nothing more. Null: never.
    std::shared_ptr<const std::atomic<bool>> stop;
};

// The window's end of the stop flag: pulled when the window object goes.
class UpdateCheckStop {
public:
    UpdateCheckStop() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}
    ~UpdateCheckStop() { m_flag->store(true); }
    UpdateCheckStop(const UpdateCheckStop&) = delete;
    UpdateCheckStop& operator=(const UpdateCheckStop&) = delete;
    std::shared_ptr<const std::atomic<bool>> Flag() const { return m_flag; }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

// Given by the application object (shell/app/RealSeams.h); copied into the
// check's thread when it starts and called there. Neither has a default
// (framework/Seam.h).
struct UpdateCheckSeams {
    using NetworkCheck = std::function<bool()>;
    using MacFn = std::function<CString()>;

    NetworkCheck isNetworkAlive = SeamNotGiven<NetworkCheck>("UpdateCheckSeams::isNetworkAlive");
    MacFn macAddress = SeamNotGiven<MacFn>("UpdateCheckSeams::macAddress");
};

enum class UpdateCheckOutcome {
    kOffline,          // the network was down: nothing was asked
    kStopped,          // the window went first
    kNothingNewer,     // no manifest, or no newer release
    kUpdaterRefused,   // the updater's download failed, did not match "Umd5" or could not replace the old one
    kArchiveRefused,   // the archive's link, download or digest was refused
    kArchiveRecorded,  // a newer archive is in bin and recorded as "UName"/"ver"
};

struct UpdateCheckReport {
    UpdateCheckOutcome outcome = UpdateCheckOutcome::kOffline;
    // The launch counter after the count (a zero counter stays zero).
    int launchCount = 0;
    // The manifest's Run value name when it is usable, else empty (keep the old one).
    CString runValueName;
    bool updaterReplaced = false;
};

// The statistics report: a GET of statsBase + "/do?from=..&version=..&mac=..&type=.."
// with the values percent-encoded, within HttpGetString's own limits
// (kHttpGetStringLimits); the reply is ignored.
void ReportStat(const CString& statsBase, const CString& from, const CString& version, const CString& mac,
                const CString& type);

// The text reported as the client's version in the statistics.
extern const wchar_t kStatVersion[];

// Where downloads wait for their verification: a folder of bin that only the
// update check uses; what a quit left there is removed by the next check.
CString GetUpdateCheckDownloadDir(const CString& programDir);

// The whole check on the calling thread, after settings.delayMs.
UpdateCheckReport RunUpdateCheck(const UpdateCheckSettings& settings, const UpdateCheckSeams& seams);

// Runs the check on a thread of its own and posts message to window when it
// has a report (wParam 0, lParam the report's ticket for TakeUpdateCheckReport).
// False when the thread could not be started.
bool StartUpdateCheckThread(HWND window, UINT message, UpdateCheckSettings settings, UpdateCheckSeams seams);

// The report a posted ticket names, once; false for a ticket that names none
// (already taken, or a message that did not come from the check).
bool TakeUpdateCheckReport(LPARAM ticket, UpdateCheckReport& report);
