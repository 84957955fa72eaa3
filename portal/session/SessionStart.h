#pragma once
// The portal session at start-up: opens the games panel and the game-centre
// tab, asks the portal's API for a start page with a signed request (only
// while the MAC recorded in the base-info file is the machine's), opens that
// page or else the named game, and starts the deferred work when online.
// The client's windows are reached through ISessionHost; the machine, the
// clock and the network through SessionSeams.

#include <ctime>
#include <functional>

#include "framework/CString.h"
#include "framework/Seam.h"
#include "portal/identity/MachineIdentity.h"
#include "portal/session/PortalSession.h"

// The UI thread waits for the API request; these bound the wait.
constexpr DWORD kApiConnectTimeoutMs = 10000;
constexpr DWORD kApiReceiveTimeoutMs = 15000;
// A host that answers and then trickles would pass both time-outs: the whole
// reply must come within this, and a reply is a few hundred bytes.
constexpr DWORD kApiReplyTotalMs = 20000;
constexpr ULONGLONG kApiReplyMaxBytes = 64 * 1024;

class ISessionHost {
public:
    virtual ~ISessionHost() = default;
    // The games panel beside the tabs, showing the user bar page.
    virtual void OpenGamesPanel(const CString& userBarUrl) = 0;
    // kind 1: web tab, kind 3: player tab.
    virtual void OpenTab(const CString& url, int kind, const CString& title, int select) = 0;
    // A player process for the url; firstStart also makes its desktop shortcut.
    virtual void LaunchPlayer(const CString& url, int firstStart) = 0;
    virtual void OpenGameWindow(const CString& gameId, const CString& serverId, int noShow) = 0;
    // The update-check thread, once per run.
    virtual void StartUpdateCheck() = 0;
    virtual void ArmAdvertTimer() = 0;
    // The launch counter, which the client keeps: 0 on the first run. The
    // first run's start page sets it to 1 in memory when the update check,
    // started after it, takes its copy and counts the run.
    virtual int LaunchCount() const = 0;
    virtual void SetLaunchCount(int count) = 0;
    // Counts one launch more and stores "num", as the first-run guide's click
    // does: the first run's start page once the update check has taken its
    // copy (of 0, which it never counts).
    virtual void CountLaunch() = 0;
    // A reply that was read: what it says of the account stands from now
    // on, until the client's own dialogs change it.
    virtual void ApiReplyRead(const ApiReplyOutcome& outcome) = 0;
};

// What the session asks of the machine, given by the application object
// (shell/app/RealSeams.h); called on the UI thread, where the session runs.
// The machine's identity, the folder of the base-info file and the network
// have no default (framework/Seam.h); the clocks are the system's by default.
struct SessionSeams {
    using FolderFn = std::function<CString()>;
    using FetchFn = std::function<CString(const CString& url)>;

    MachineIdentity identity;
    FolderFn appDataFolder = SeamNotGiven<FolderFn>("SessionSeams::appDataFolder");
    // The reply text of a GET; empty on any failure or time-out.
    FetchFn fetch = SeamNotGiven<FetchFn>("SessionSeams::fetch");
    std::function<DWORD()> tickCount = [] { return ::GetTickCount(); };
    // Seconds since 1970 (UTC), low 32 bits.
    std::function<int()> unixTime = [] {
        return static_cast<int>(static_cast<unsigned long long>(std::time(nullptr)));
    };

    // The machine, the system's clock and a fetch with bounded time-outs.
    static SessionSeams Real();
};

struct SessionSettings {
    CString iniPath;  // bin\Config.ini; empty: nothing read or written
    CString portalHost;
    CString clientHost;
    CString uid;
    CString suid;
};

// Titles of the tabs the session opens.
constexpr wchar_t kGameCentreTitle[] = L"游戏中心";
constexpr wchar_t kGameLoadingTitle[] = L"正在加载中";

class CPortalSession {
public:
    CPortalSession(ISessionHost& host, SessionSeams seams, SessionSettings settings);

    // The three starts: each can open a player whose box runs a message loop,
    // so each runs with m_startUnderWay set (see LateStart).
    //
    // autoLogin 0 is the start at log-on: the start page waits for the first show.
    void Start(const CString& gameId, const CString& serverId, int autoLogin, bool online);
    // The first show of an "Auto" start asks for the start page and opens it.
    void OnShowWindow(bool show);
    // The network poll's late start, when it finds the network up: the start
    // page (unless an "Auto" start still waits for its first show) and the
    // deferred work, in a run that has done neither and has no start under
    // way. False when there was nothing to do.
    bool LateStart();
    // The start page from the portal, or empty (no request when the MAC
    // changed). It opens nothing: no box, no message loop.
    CString GetStartUrl();

    const CString& GameId() const { return m_gameId; }
    const CString& ServerId() const { return m_serverId; }
    const CString& Mac() const { return m_mac; }
    const CString& HwToken() const { return m_hwToken; }
    bool MacChanged() const { return m_macChanged; }
    int AutoLogin() const { return m_autoLogin; }
    bool DeferredStartDone() const { return m_deferredStartDone; }

private:
    CString RequestStartUrl(const CString& storedMac, const CString& token, int isUpdate);
    // Opens a player: reached only from the starts, under their guard.
    void LaunchStartPage(const CString& url);
    // The deferred work when online, once.
    void StartDeferredWork(bool online);

    ISessionHost& m_host;
    SessionSeams m_seams;
    SessionSettings m_settings;
    CString m_gameId;
    CString m_serverId;
    CString m_mac;
    CString m_hwToken;
    bool m_macChanged = false;
    int m_autoLogin = 1;
    bool m_deferredStartDone = false;
    // A start (Start, LateStart or the first show) is running: the missing
    // player's box runs a message loop in which the network poll ticks.
    bool m_startUnderWay = false;
};
