#pragma once
// The tray as a user reaches it under Wine: Wine shows tray icons in its own
// "Wine System Tray" window, one child window per icon, and passes clicks on
// them to the icon's owner. The alarm clock's tests hold one icon at a time.

#include <windows.h>

#include <string>

#include "tests/support/Harness.h"
#include "tests/support/XInput.h"

namespace alarm_test {

inline HWND WineSystemTray() {
    return harness::WaitForWindow([](HWND window) {
        wchar_t text[64] = {};
        ::GetWindowTextW(window, text, 64);
        return std::wstring(text) == L"Wine System Tray";
    });
}

// The first visible icon in Wine's tray window, or null.
inline HWND TrayIconWindow() {
    HWND tray = WineSystemTray();
    if (!tray) return nullptr;
    for (HWND child = ::GetWindow(tray, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::IsWindowVisible(child)) return child;
    }
    return nullptr;
}

// xdotool text of the centre of the tray icon; empty when there is none.
inline std::string TrayIconPoint() {
    HWND icon = TrayIconWindow();
    if (!icon) return std::string();
    RECT rect;
    ::GetClientRect(icon, &rect);
    return harness::ScreenPointText(icon, rect.right / 2, rect.bottom / 2);
}

}  // namespace alarm_test
