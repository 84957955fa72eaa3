#pragma once
// What the client's other windows (web tabs, pop-ups, dialogs) may ask of
// the main window (IClientHost): they get it, with the ClientState, when
// they are made, instead of reaching for the main window. And what the main
// window asks of the application object: the windows it makes
// (IClientWindows).

#include <windows.h>

#include <functional>

#include "framework/CString.h"
#include "framework/skin/GdiPlus.h"
#include "shell/host/ClientSeams.h"

class ClientState;

// A web tab to make: its page, where it stands in the host's window, and
// whether its pages' script errors stay silent.
struct WebTabRequest {
    CString url;
    RECT rect = {};
    bool silent = false;
};

// The portal's modal dialogs that pages open through the new-window rules.
enum class PortalDialog {
    kLogin,
    kRegister,
    kCheckIn,
    // The account activation (the login dialog's activation mode).
    kActivation,
};

class IClientHost {
public:
    // Opens (or brings forward) a tab; kind is a TabKind. Returns 1.
    virtual int OpenTab(const CString& url, int kind, const CString& title, int select) = 0;
    // The folder every client window loads its pictures from, with a trailing backslash.
    virtual const CString& SkinFolder() const = 0;
    // The title labels of the client's dialogs (titlebar.png), loaded once; null when missing.
    virtual Gdiplus::Image* DialogTitleLabels() const = 0;
    // Arms a main-window timer (worker threads post instead).
    virtual void ArmTimer(UINT_PTR id, UINT elapseMs) = 0;
    virtual ClientState& State() = 0;
    // The main window, as owner of modal boxes.
    virtual HWND HostWindow() const = 0;
    // What differs between a user's machine and a test.
    virtual const ClientSeams& Seams() const = 0;
    // The picture an offline web tab shows ("net.png"); null when missing.
    virtual Gdiplus::Image* OfflinePicture() const = 0;
    // F11 and Esc in any of the client's windows.
    virtual void LeaveFullScreen() = 0;
    // F10: hides the main window, or shows it in front.
    virtual void ToggleShow() = 0;
    // Asks the games panel's page to reload its data (its "API_refresh").
    virtual void CallGamesPanelRefresh() = 0;
    // The modal account activation; afterwards a bound account is kept
    // (user name, toolbar, games panel).
    virtual void ShowActivationDialog() = 0;
    // Runs one of the portal's dialogs modally on a page over the main
    // window; returns once it has closed.
    virtual void ShowPortalDialog(PortalDialog dialog, const CString& url) = 0;
    // Does work on the main window once the message being handled now (a
    // browser's event) has returned: for an event handler whose work may
    // open a box, in whose loop the handler's own window can be closed and
    // deleted. Queued works run in the order they were asked for.
    virtual void RunAfterEvent(std::function<void()> work) = 0;

protected:
    ~IClientHost() = default;
};

// The windows the main window has the application object make for it (the
// application object implements this; a test hands in its own). Called on
// the UI thread only.
class IClientWindows {
public:
    // Makes a web tab's window as a child of host's window, navigating to the
    // request's page; null when it could not be made (the tab is then not added).
    virtual HWND CreateWebTab(IClientHost& host, const WebTabRequest& request) = 0;
    // Runs one of the portal's dialogs modally on a page, over the host's
    // window; returns once it has closed.
    virtual void ShowPortalDialog(IClientHost& host, PortalDialog dialog, const CString& url) = 0;

protected:
    ~IClientWindows() = default;
};
