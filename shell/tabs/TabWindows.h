#pragma once
// Talking to the windows that tabs show. A player tab's window belongs to
// another process, which may have stopped answering: nothing here waits on
// it longer than the copy-data time-out, so a hung player never hangs the
// client.

#include <windows.h>

#include "framework/CString.h"

// Sends a player window a command (CD_PLAYER_*) with its text, wParam 0.
// False when target is null or gone, or did not take it within the time-out.
bool SendPlayerCommand(ULONG_PTR command, const CString& text, HWND target);

// Asks a tab's window to close (a player then ends its process, a web tab
// destroys itself). A window that does not answer in time is hidden instead,
// so it no longer covers the tab area.
void CloseTabWindow(HWND child);

// Shows or hides a tab's window without waiting on another process.
void ShowTabWindow(HWND child, bool show);
