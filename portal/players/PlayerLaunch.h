#pragma once
// How the client starts a game's player: the command line it composes and the
// game window page's address. Pure text functions, so that a table can show
// what reaches the player.
//
// The player splits its command line by the system's rules for blanks and
// double quotes, and cuts the launch argument at its last comma. So the URL
// gets its blanks and quotes percent-encoded (it stays one argument and adds
// none) and the client always ends the argument with ",0" or ",1".

#include <windows.h>

#include "framework/CString.h"

// The URL as it goes into the launch argument: blanks, control characters (C0,
// DEL and C1: IsControlCharacter) and double quotes percent-encoded as UTF-8,
// everything else as it is. The player reports
// this form back with its window; the client finds its pending launch by it.
CString EncodeUrlForCommandLine(const CString& url);

// "<encoded URL>,1" for the game of the very first start, else "<encoded URL>,0".
CString ComposeLaunchArgument(const CString& url, bool firstStart);

// "\"<player path>\" 0x<client window> <launch argument>", of any length.
CString ComposePlayerCommandLine(const CString& playerPath, HWND clientWindow, const CString& url,
                                 bool firstStart);

// The game window page of a portal base ("http://host[:port]"), with the ids
// percent-encoded: a second start's ids cannot add query fields.
CString GameWindowUrl(const CString& portalBase, const CString& gameId, const CString& serverId);
