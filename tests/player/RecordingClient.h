#pragma once
// A stand-in for the client's main window in the test's own process: a
// visible 1030 x 720 pop-up the player window lives in, which records every
// copy-data command it receives.

#include <windows.h>

#include <string>
#include <vector>

struct ReceivedCommand {
    ULONG_PTR command;
    std::wstring text;
};

HWND MakeRecordingClientWindow();

// What the stand-in windows of this process received, oldest first.
std::vector<ReceivedCommand>& ReceivedCommands();
