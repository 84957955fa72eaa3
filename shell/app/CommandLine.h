#pragma once
// The client's command line: what a start asks for, and what a second start
// hands over to the running client.

#include "framework/CString.h"

struct ClientStartRequest {
    CString gameId;          // empty: no game named
    CString serverId;
    BOOL autoLogin = TRUE;   // FALSE for the log-on start, which defers the portal
    bool show = true;        // FALSE keeps the window hidden in the tray
    DWORD delayMs = 0;       // wait before the session start ("zz.")
};

// Reads the trimmed command line.
ClientStartRequest ParseClientCommandLine(const CString& trimmedLine);

// The text a second start forwards to the running client from its untrimmed
// command line; false when there is nothing to forward.
bool GetForwardedGameText(const CString& commandLine, CString& text);
