#include "player/DesktopShortcut.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "framework/Guard.h"
#include "player/ShortcutNames.h"
#include "shell/common/FileUtils.h"
#include "shell/common/ProgramFolder.h"
#include "shell/net/WebDownload.h"

namespace {

// An icon host that stops answering must not hold a closing player for long.
DownloadLimits IconLimits() {
    DownloadLimits limits;
    limits.connectMs = 5000;
    limits.receiveMs = 10000;
    limits.totalMs = 30000;
    // A game icon with every size up to 256 pixels is a few hundred KiB;
    // anything far longer is no icon.
    limits.maxBytes = 1024 * 1024;
    return limits;
}

// Two runs for the same game (the automatic one and a 1006, say) would
// download the same icon and save the same link side by side.
std::mutex& RunLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

// A page without an icon URL, or with one whose name part is empty, names no
// icon: nothing to download.
bool NamesNoIcon(const CString& iconUrl) {
    return iconUrl.IsEmpty() || iconUrl.Right(1) == L"/";
}

}  // namespace

CString ShortcutLinkName(const ShortcutJob& job) {
    const int folderLength = std::max(job.desktops.common.GetLength(), job.desktops.user.GetLength());
    return ShortcutFileName(job.info.gameName, job.info.serverName, folderLength);
}

CString ShortcutIconPath(const ShortcutJob& job) {
    // The client's own icon: the folder such a URL would point at shows none.
    if (NamesNoIcon(job.info.iconUrl)) return job.programDir + kClientProgram;
    // The game icons are kept with the skin pictures.
    return job.programDir + kSkinFolderPath + IconFileName(job.info.iconUrl);
}

bool CanMakeShortcut(const ShortcutJob& job) {
    return IsShortcutId(job.info.gameId) && IsShortcutId(job.info.serverId) &&
           IsPlainShortcutName(ShortcutLinkName(job));
}

bool ShortcutExists(const ShortcutJob& job) {
    return CanMakeShortcut(job) && ShortcutOnDesktops(job.desktops, ShortcutLinkName(job));
}

bool CreateDesktopShortcut(const ShortcutJob& job, const CString& iconPath) {
    if (!CanMakeShortcut(job)) return false;
    const CString target = job.programDir + kClientProgram;
    const ShortcutOutcome outcome =
        EnsureDesktopShortcut(job.desktops, ShortcutLinkName(job), target,
                              ShortcutArguments(job.info.gameId, job.info.serverId), iconPath);
    return outcome != ShortcutOutcome::Failed;
}

bool PrepareShortcutIcon(const ShortcutJob& job) {
    if (!CanMakeShortcut(job)) return false;
    std::lock_guard<std::mutex> lock(RunLock());
    const CString iconPath = ShortcutIconPath(job);
    // Only a whole icon is kept: an error reply or a cut body leaves no file,
    // and then no shortcut points at one.
    if (!NamesNoIcon(job.info.iconUrl) && !FileExists(iconPath) &&
        !DownloadToFileWithin(job.info.iconUrl, iconPath, IconLimits()))
        return false;
    return CreateDesktopShortcut(job, iconPath);
}

DWORD WINAPI ShortcutThreadProc(LPVOID parameter) {
    std::unique_ptr<ShortcutTask> task(static_cast<ShortcutTask*>(parameter));
    const bool onDesktop =
        GuardedCall<bool>("shortcut thread", false, [&] { return PrepareShortcutIcon(task->job); });
    // The window may be gone by now: a post to it then goes nowhere.
    if (task->notify) ::PostMessageW(task->notify, task->message, onDesktop ? 1 : 0, 0);
    return 0;
}

bool StartShortcutThread(ShortcutTask* task) {
    HANDLE thread = ::CreateThread(nullptr, 0, &ShortcutThreadProc, task, 0, nullptr);
    if (!thread) {
        delete task;
        return false;
    }
    // Nobody waits for it; the process may end while it runs.
    ::CloseHandle(thread);
    return true;
}
