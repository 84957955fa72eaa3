#pragma once
// What differs between a user's machine and a test, for the client: the
// network-alive check, the shell and its tray, starting programs, modal
// message boxes and dialogs, the clock, the machine's identity, the Run
// values and page documents. The application object wires the real ones
// (Real()) where it makes the main window; tests put in recorders. The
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
#include "portal/identity/MachineIdentity.h"
#include "shell/settings/AutoStart.h"
#include "shell/capture/CaptureLogic.h"
#include "shell/common/ShellOpen.h"

class IClientHost;

struct ClientSeams {
    // Whether the system says the network is up (Wine always says so). Also
    // on the update-check thread.
    std::function<bool()> isNetworkAlive;
    // Opens a web address, document or program through the shell ("open").
    // Also on the partner-download threads, which start the unpacked box.
    ShellOpenFn shellOpen;
    // Starts a program with a command line in a working folder; true when it started.
    std::function<bool(const CString& program, const CString& commandLine, const CString& directory)>
        launchProcess;
    // Starts a player with its whole command line (program included); the
    // process handle, which the caller closes, or null when it did not start.
    std::function<HANDLE(const CString& commandLine, const CString& directory)> startPlayer;
    // A modal message box; returns the button chosen (IDOK, IDCANCEL, ...).
    // Also on the repair thread, ownerless.
    std::function<int(HWND owner, const CString& text, const CString& caption, UINT type)> messageBox;
    // The client's own skinned message box over the host's window: the
    // text, and below it a link line opened in the system browser when
    // clicked (none when link is empty); IDOK or IDCANCEL.
    std::function<INT_PTR(IClientHost& host, const CString& text, const CString& link)> clientMessage;
    // Local wall-clock time and a monotonic millisecond count.
    std::function<SYSTEMTIME()> localTime;
    std::function<ULONGLONG()> tickCount;
    // The machine's identity: the MAC address text ("%02X" groups joined by
    // "-", possibly empty) and the board and disk serials (FALSE: the output
    // is a fallback GUID text). The MAC address also on the update-check
    // thread.
    std::function<CString()> macAddress;
    std::function<BOOL(CString&)> boardSerial;
    std::function<BOOL(CString&)> diskSerial;
    // Passes a tray icon record to the shell (NIM_ADD, NIM_MODIFY, NIM_DELETE); true when it took it.
    std::function<bool(DWORD message, NOTIFYICONDATAW& record)> notifyIcon;
    // Removes the Run values that start the program, saying which stayed.
    std::function<RunValueRemoval(const CString& exePath)> removeRunValues;
    // The user's application-data folder, home of the per-user base-info
    // file; empty when the system has none.
    std::function<CString()> appDataFolder;
    // The script engine of the page a browser shows now; null while it has
    // none (Wine's browser never completes a page).
    std::function<ComPtr<IDispatch>(IWebBrowser2* browser)> pageScript;
    // The screen capture's save prompt over owner, proposing a file name:
    // the chosen path and file type, or cancelled.
    std::function<CaptureSaveChoice(HWND owner, const CString& proposedName)> captureSavePrompt;
    // Seconds since 1 January 1970 UTC (the check-in's signatures).
    std::function<int64_t()> unixTime;
    // The address of the top-level document a browser shows now (its
    // LocationURL); empty while it has none.
    std::function<CString(IWebBrowser2* browser)> pageLocation;

    static ClientSeams Real();
    // The identity seams in the portal's form.
    MachineIdentity Identity() const;
    // Any seam left empty gets the real one.
    void FillGapsWithReal();
};
