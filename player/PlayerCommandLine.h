#pragma once
// The player's command line: "<program> 0x<client window> <URL>,<flag>". The
// client percent-encodes blanks and quotes in the URL and always ends the
// launch argument with ",0" or ",1", so the argument is cut at its LAST
// comma: a URL with commas loads whole and comes back whole with the window.

#include <windows.h>

#include <vector>

#include "framework/CString.h"

struct PlayerLaunch {
    HWND clientWnd = nullptr;  // argument 1 as hex ("0x" optional); null when not hex
    CString url;               // the launch argument before its last comma
    CString flag;              // after it; "1" asks for the automatic shortcut
    bool autoShortcut = false;
};

// Cuts a launch argument: at its last comma; without one the URL is empty
// and the flag is the whole argument; empty text gives both empty.
void SplitLaunchArgument(const CString& argument, CString& url, CString& flag);

// From the arguments as CommandLineToArgvW gives them (program first).
// False when the player has nothing to show: fewer than two arguments.
bool ParsePlayerArguments(const std::vector<CString>& arguments, PlayerLaunch& launch);

// The process's own command line, split by the system's rules.
std::vector<CString> SplitCommandLine(const wchar_t* commandLine);
