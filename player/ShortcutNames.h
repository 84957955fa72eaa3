#pragma once
// Names of the game's desktop shortcut and of its icon file: texts from the
// game page made safe to use as one plain file name in one folder.

#include "framework/CString.h"

// The icon file's name in skins\web: the part of the URL after its last "/"
// when that is a plain file name (IsPlainFileName) of at most 100
// characters without ".."; otherwise the MD5 of the URL followed by ".ico".
CString IconFileName(const CString& iconUrl);

// "<game name>-<server name>.lnk" with the characters refused in a file name
// (IsRefusedInFileName) and lone surrogates as "_", trailing dots and blanks
// dropped and a device
// name (IsDeviceName) or a leading ".." given a "_" in front; cut by code
// point so that the folder, a backslash and the name stay under MAX_PATH.
// Empty when no name fits.
CString ShortcutFileName(const CString& gameName, const CString& serverName, int folderLength);

// Game and server ids as the client's command line takes them: letters,
// digits, "-" and "_", at least one.
bool IsShortcutId(const CString& id);

// "app ss.<game id>.<server id>".
CString ShortcutArguments(const CString& gameId, const CString& serverId);
