#pragma once
// The main window's tray icon: its record, sized for the installed shell,
// and its menu (menu resource IDR_TRAY_MENU), whose commands reach the
// owner window as WM_COMMAND. The icon is added again when the shell's tray
// comes back after a restart, and a refused add (no tray yet at log-on) is
// tried again a limited number of times.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <functional>

// The tray icon's callback message.
constexpr UINT WM_TRAYNOTIFY = 0x464;

class CTrayIcon {
public:
    // Hands a record to the shell; true when the shell took it.
    using ShellNotify = std::function<bool(DWORD message, NOTIFYICONDATAW& record)>;

    // notify defaults to Shell_NotifyIconW.
    explicit CTrayIcon(ShellNotify notify = ShellNotify());

    // Fills the record for the owner and icon (fill), then passes the message
    // code (NIM_ADD, NIM_MODIFY, NIM_DELETE) with it to the shell. True when
    // the shell took it; a tray that refuses the icon leaves the client
    // running without it.
    bool Notify(DWORD message, bool fill, HWND owner, HICON icon);
    // Removes the icon.
    void Remove();
    // Runs the tray menu at the cursor, owned by owner.
    void ShowMenu(HWND owner) const;

    // One more try of an add the shell refused, with the record filled
    // before. True when there is nothing left to retry: the icon stands, or
    // the tries are used up.
    bool RetryAdd();
    // Starts a new series of tries (the shell's tray has just come back).
    void ResetRetries() { m_nRetries = 0; }
    // The shell took the last add and the icon was not removed since.
    bool IsShown() const { return m_bShown; }

    // The message a (re)started shell broadcasts to the top-level windows
    // once its tray exists ("TaskbarCreated").
    static UINT TaskbarCreatedMessage();

    const NOTIFYICONDATAW& Record() const { return m_nid; }

private:
    ShellNotify m_notify;
    NOTIFYICONDATAW m_nid = {};
    bool m_bShown = false;
    int m_nRetries = 0;
};

// How often and how long a refused add is tried again: a tray that is
// still missing after this has its "TaskbarCreated" to bring the icon.
constexpr UINT kTrayRetryMs = 1000;
constexpr int kTrayRetryLimit = 60;
