#pragma once
// Names of the game's desktop shortcut and of its icon file: texts from the
// game page made safe to use as one plain file name in one folder.

#include "framework/CString.h"

// The icon file's name in skins\web: the part of the URL after its last "/"
// when that is a plain file name of 1 to 100 characters (no "\", "/", ":",
// other characters Windows refuses in names, "..", control characters, no
// device name, no trailing dot or blank); otherwise the MD5 of the URL
// followed by ".ico".
CString IconFileName(const CString& iconUrl);

// "<game name>-<server name>.lnk" with the characters Windows refuses in a
// name and control characters as "_", trailing dots and blanks dropped and
// a device name before the first dot given a "_" in front; cut so that the
// folder, a backslash and the name stay under MAX_PATH. Empty when no name fits.
CString ShortcutFileName(const CString& gameName, const CString& serverName, int folderLength);

// Game and server ids as the client's command line takes them: letters,
// digits, "-" and "_", at least one.
bool IsShortcutId(const CString& id);

// "app ss.<game id>.<server id>".
CString ShortcutArguments(const CString& gameId, const CString& serverId);

// Whether text before its first dot (blanks before the dot ignored) is a
// device name such as "CON", "nul" or "COM1".
bool IsDeviceName(const CString& name);
