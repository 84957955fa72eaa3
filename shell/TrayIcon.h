#pragma once
// The main window's tray icon: its record, sized for the installed shell,
// and its menu (menu resource IDR_TRAY_MENU), whose commands reach the
// owner window as WM_COMMAND.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

// The tray icon's callback message.
constexpr UINT WM_TRAYNOTIFY = 0x464;

class CTrayIcon {
public:
    // Fills the record for the owner and icon (fill), then passes the message
    // code (NIM_ADD, NIM_MODIFY, NIM_DELETE) with it to the shell. A tray that
    // refuses the icon leaves the client running without it.
    void Notify(DWORD message, bool fill, HWND owner, HICON icon);
    // Removes the icon.
    void Remove();
    // Runs the tray menu at the cursor, owned by owner.
    void ShowMenu(HWND owner) const;

    const NOTIFYICONDATAW& Record() const { return m_nid; }

private:
    NOTIFYICONDATAW m_nid = {};
};
