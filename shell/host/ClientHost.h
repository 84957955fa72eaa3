#pragma once
// What the client's other windows (the message box now; web tabs, pop-ups
// and dialogs later) may ask of the main window. They get it, with the
// ClientState, when they are made, instead of reaching for the main window.

#include <windows.h>

#include <functional>

#include "framework/CString.h"
#include "framework/skin/GdiPlus.h"
#include "shell/host/ClientSeams.h"

class ClientState;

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
    // Does work on the main window once the message being handled now (a
    // browser's event) has returned: for an event handler whose work may
    // open a box, in whose loop the handler's own window can be closed and
    // deleted. Queued works run in the order they were asked for.
    virtual void RunAfterEvent(std::function<void()> work) = 0;

protected:
    ~IClientHost() = default;
};
