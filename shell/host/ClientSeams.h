#pragma once
// What differs between a user's machine and a test, for the client's frame
// and every window it makes: the network-alive check, the shell and its
// tray, starting programs, modal message boxes, the Run values, the clock
// and page documents. The application object builds the real ones with the
// other components' seams (RealClientSeams, shell/app/RealSeams.h); tests
// give their own. A seam that acts outside the process has no default: left
// unset, it ends the test that reaches it, named (framework/Seam.h). The
// windows the main window has made for it (web tabs, the portal's dialogs)
// are no seams: they come from the application object (IClientWindows,
// shell/host/ClientHost.h).
//
// Every seam is called on the UI thread; the few that worker threads also
// call (copied into the worker's job when it starts) say so.

#include <windows.h>
// After windows.h, which they need.
#include <exdisp.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>

#include "framework/CString.h"
#include "framework/ComPtr.h"
#include "framework/Seam.h"
#include "portal/browser/BrowserPage.h"
#include "shell/common/ShellOpen.h"
#include "shell/settings/AutoStart.h"

class IClientHost;

// Seconds since 1 January 1970 UTC, from the system's clock.
int64_t UnixTimeNow();

struct ClientSeams {
    using NetworkCheck = std::function<bool()>;
    using ProcessStart =
        std::function<bool(const CString& program, const CString& commandLine, const CString& directory)>;
    using PlayerStart = std::function<HANDLE(const CString& commandLine, const CString& directory)>;
    using MessageBoxFn = std::function<int(HWND owner, const CString& text, const CString& caption, UINT type)>;
    using ClientMessageFn = std::function<INT_PTR(IClientHost& host, const CString& text, const CString& link)>;
    using NotifyIconFn = std::function<bool(DWORD message, NOTIFYICONDATAW& record)>;
    using RunValueRemover = std::function<RunValueRemoval(const CString& exePath)>;

    // Whether the system says the network is up (Wine always says so).
    NetworkCheck isNetworkAlive = SeamNotGiven<NetworkCheck>("ClientSeams::isNetworkAlive");
    // Opens a web address, document or program through the shell ("open").
    // Also on the partner-download threads, which start the unpacked box.
    ShellOpenFn shellOpen = SeamNotGiven<ShellOpenFn>("ClientSeams::shellOpen");
    // Starts a program with a command line in a working folder; true when it started.
    ProcessStart launchProcess = SeamNotGiven<ProcessStart>("ClientSeams::launchProcess");
    // Starts a player with its whole command line (program included); the
    // process handle, which the caller closes, or null when it did not start.
    PlayerStart startPlayer = SeamNotGiven<PlayerStart>("ClientSeams::startPlayer");
    // A modal message box; returns the button chosen (IDOK, IDCANCEL, ...).
    // Also on the repair thread, ownerless.
    MessageBoxFn messageBox = SeamNotGiven<MessageBoxFn>("ClientSeams::messageBox");
    // The client's own skinned message box over the host's window: the
    // text, and below it a link line opened in the system browser when
    // clicked (none when link is empty); IDOK or IDCANCEL.
    ClientMessageFn clientMessage = SeamNotGiven<ClientMessageFn>("ClientSeams::clientMessage");
    // Passes a tray icon record to the shell (NIM_ADD, NIM_MODIFY, NIM_DELETE); true when it took it.
    NotifyIconFn notifyIcon = SeamNotGiven<NotifyIconFn>("ClientSeams::notifyIcon");
    // Removes the Run values that start the program, saying which stayed.
    RunValueRemover removeRunValues = SeamNotGiven<RunValueRemover>("ClientSeams::removeRunValues");

    // Pure seams, real by default.
    // The script engine of the page a browser shows now; null while it has
    // none (Wine's browser never completes a page).
    std::function<ComPtr<IDispatch>(IWebBrowser2* browser)> pageScript = &GetPageScript;
    // The address of the top-level document a browser shows now (its
    // LocationURL); empty while it has none.
    std::function<CString(IWebBrowser2* browser)> pageLocation = &GetPageLocation;
    // Seconds since 1 January 1970 UTC (the check-in's signatures).
    std::function<int64_t()> unixTime = &UnixTimeNow;
};
