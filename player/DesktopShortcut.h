#pragma once
// The game's desktop shortcut back through the client: "Velbox.exe" of the
// program folder with "app ss.<game id>.<server id>", under the name
// "<game name>-<server name>.lnk" on the all-users desktop (the user's own
// when that cannot be written), with the game's icon downloaded once into
// skins\web (the client's icon when the page names none). The work runs on
// a copy of the page's fields, so a worker never reads the window while a
// new page rewrites them.

#include <windows.h>

#include "framework/CString.h"
#include "player/PlayerPage.h"
#include "shell/common/Shortcut.h"

struct ShortcutJob {
    PlayerPageInfo info;
    CString programDir;  // with its trailing backslash
    DesktopFolders desktops;
};

// Ids the client's command line takes, and names that give a file name:
// without them there is no shortcut to make.
bool CanMakeShortcut(const ShortcutJob& job);
// The shortcut's file name for the job's desktops; empty when none fits.
CString ShortcutLinkName(const ShortcutJob& job);
// The icon's local path: skins\web and the icon's safe file name; the
// client program's own when the page names no icon (an empty URL, or one
// ending in "/").
CString ShortcutIconPath(const ShortcutJob& job);

// The game's shortcut is on one of the desktops.
bool ShortcutExists(const ShortcutJob& job);
// Makes sure the icon file is there (downloading it when it is not), then
// the shortcut. True when the game's shortcut stands on a desktop afterwards
// (made now or already there); false when the icon could not be had or the
// link not saved. Runs of several threads follow one another.
bool PrepareShortcutIcon(const ShortcutJob& job);
// The shortcut with the icon at iconPath, unless it is already there.
bool CreateDesktopShortcut(const ShortcutJob& job, const CString& iconPath);

// A worker's run: the job, and the window told of the outcome (none for the
// automatic run, which shows no tip).
struct ShortcutTask {
    ShortcutJob job;
    HWND notify = nullptr;
    UINT message = 0;  // posted with wParam 1 when the shortcut is on a desktop, else 0
};
// Thread entry: takes ownership of a heap ShortcutTask.
DWORD WINAPI ShortcutThreadProc(LPVOID task);
// Starts the worker; false when no thread could be made (the task is freed).
bool StartShortcutThread(ShortcutTask* task);
