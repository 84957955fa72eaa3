#pragma once
// The two partner boxes (Marlo and Kimbo) of the toolbar's promotion
// buttons: one download routine driven by a table of each box's constants,
// and the main window's record of the downloads that run.
//
// A download runs on its own thread with its own state (progress, a stop
// flag) shared with the main window, so that a window destroyed at exit is
// never written to. The thread only posts: WM_PROGRESS_TIMER to arm and kill
// its progress timer, and WM_PARTNER_DOWNLOAD_END when it is over, on which
// the UI thread closes the handle and repaints. Every end posts it, so a
// later click can try again. Any window can post that message, so the UI
// thread trusts the thread's handle, not the message: a box stays busy until
// its thread has ended.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

#include "framework/CString.h"
#include "shell/host/MainTimers.h"
#include "shell/net/WebDownload.h"

// A partner-box download ended: wParam the box (PartnerBox).
constexpr UINT WM_PARTNER_DOWNLOAD_END = WM_PARTNER_MESSAGE_BASE + 0;

enum class PartnerBox { kMarlo = 0, kKimbo = 1 };

// What differs between the two boxes.
struct PartnerBoxSpec {
    const wchar_t* program;       // in the program folder
    const wchar_t* listSection;   // of the box list
    const wchar_t* shortcutName;  // on the desktop
    UINT_PTR timerId;             // the main window's progress timer
    bool registryLookup;          // an install elsewhere, named by its uninstall entry
};
const PartnerBoxSpec& PartnerSpecOf(PartnerBox box);

// The box list's path on the update host.
extern const wchar_t kPartnerListPath[];

struct PartnerProgress {
    int done = 0;
    int total = 0;  // 0 while no download runs
};

// What a download thread and the main window share.
struct PartnerDownloadState {
    std::atomic<int> total{0};
    std::atomic<int> done{0};
    // Set when the main window goes: the thread gives up its transfer at
    // once (its worker writes nothing more) and posts nothing.
    std::atomic<bool> stop{false};
    // Set by the thread once its run is over, just before it posts its end:
    // from then on it only returns.
    std::atomic<bool> finished{false};
};

// How a download run ended.
enum class PartnerDownloadOutcome {
    kStarted,         // unpacked, linked and started
    kNoList,          // the list could not be fetched
    kListIncomplete,  // no address or no digest for the box
    kRefusedAddress,  // not http(s), or a file name that is not ours to write
    kTransferFailed,  // refused, an error status, cut short or not writable
    kDigestMismatch,  // the archive is not the one the list names
    kRefusedArchive,  // not an archive, or entries aimed at the client's own files
    kProgramMissing,  // unpacked, but the program is not there
    kStopped,         // the main window went meanwhile
};

// The box list is a few lines of text. The archive may take a while on a
// slow line, but a host that sends a byte now and then, or stalls inside a
// chunk line, must not hold the box: its whole limit covers the body too.
constexpr DownloadLimits kPartnerListLimits = {2000, 10000, 30000, 64 * 1024};
constexpr DownloadLimits kPartnerArchiveLimits = {15000, 30000, 30 * 60 * 1000, 0};

// Everything a download needs, copied in when it starts.
struct PartnerDownloadJob {
    PartnerBox box = PartnerBox::kMarlo;
    CString appDir;   // the program folder, with its trailing backslash
    CString listUrl;  // update host + kPartnerListPath
    HWND notify = nullptr;
    std::function<bool(const CString& file, const CString& parameters, const CString& directory, int show)>
        shellOpen;
    std::shared_ptr<PartnerDownloadState> state;
    DownloadLimits listLimits = kPartnerListLimits;
    DownloadLimits archiveLimits = kPartnerArchiveLimits;
};

// One download on the calling thread: list, archive (into a file of a
// temporary name that goes unless its digest matches, even when the program
// ends first), entry check, unpacking, shortcut, start. Each request within
// the job's limits. Posts nothing; the thread entries below do.
PartnerDownloadOutcome RunPartnerDownload(const PartnerDownloadJob& job);

// Thread entries; param is a PartnerDownloadJob the thread takes over.
DWORD WINAPI MarloDownloadThread(void* param);
DWORD WINAPI KimboDownloadThread(void* param);

// Puts the box's shortcut to programPath on the desktop unless it is there.
void EnsureMarloShortcut(const CString& programPath);
void EnsureKimboShortcut(const CString& programPath);
void EnsurePartnerShortcut(PartnerBox box, const CString& programPath);

// The "DisplayIcon" of Marlo's uninstall entry under HKEY_CURRENT_USER;
// empty when missing.
CString GetMarloInstallPath();
// An install path from the registry that may be started: an existing
// ".exe" file that is none of the client's programs (its name taken after
// the last "\" or "/").
bool IsStartablePartnerPath(const CString& path);

class CPartnerBoxes {
public:
    CPartnerBoxes() = default;
    CPartnerBoxes(const CPartnerBoxes&) = delete;
    CPartnerBoxes& operator=(const CPartnerBoxes&) = delete;
    ~CPartnerBoxes() { CloseThreads(); }

    PartnerProgress Marlo() const { return Progress(PartnerBox::kMarlo); }
    PartnerProgress Kimbo() const { return Progress(PartnerBox::kKimbo); }
    PartnerProgress Progress(PartnerBox box) const;
    bool IsDownloading(PartnerBox box) const;

    // Starts the box's download thread for job (its state is made here);
    // false when one runs already or no thread could be made.
    bool StartDownload(PartnerDownloadJob job);
    // The thread's end, on the UI thread: once the box's thread has ended,
    // closes its handle, forgets its state and answers true; the window then
    // kills the timer and repaints. While the thread runs (an end message
    // that did not come from it) nothing changes and the answer is false.
    bool EndMarloDownload() { return EndDownload(PartnerBox::kMarlo); }
    bool EndKimboDownload() { return EndDownload(PartnerBox::kKimbo); }
    bool EndDownload(PartnerBox box);
    // At exit: tells running threads to stop and closes the handles.
    void CloseThreads();

private:
    // Closes the handle and forgets the state, whatever the thread does.
    void Forget(PartnerBox box);

    HANDLE& Handle(PartnerBox box) { return box == PartnerBox::kMarlo ? m_hMarloThread : m_hKimboThread; }
    std::shared_ptr<PartnerDownloadState>& State(PartnerBox box) {
        return box == PartnerBox::kMarlo ? m_marlo : m_kimbo;
    }
    const std::shared_ptr<PartnerDownloadState>& State(PartnerBox box) const {
        return box == PartnerBox::kMarlo ? m_marlo : m_kimbo;
    }

    HANDLE m_hMarloThread = nullptr;
    HANDLE m_hKimboThread = nullptr;
    std::shared_ptr<PartnerDownloadState> m_marlo;
    std::shared_ptr<PartnerDownloadState> m_kimbo;
};
