#pragma once
// What differs between a user's machine and a test: the clock, the add/edit
// dialog and the delete box (modal: a test answers them), the MCI string
// commands and the temporary folder of the sound, and the shell that starts
// the client. The application object wires the real ones (Real()); tests
// put in their own. The program has one thread: every seam is called on it.

#include <windows.h>

#include <functional>

#include "alarm/DueCheck.h"
#include "framework/CString.h"
#include "shell/common/ShellOpen.h"

enum class ClockDialogKind { kAdd, kEdit, kDelete };

struct AlarmSeams {
    // The due check and the add dialog's default time (UI thread).
    LocalClock clock;
    // Runs the add/edit dialog (filling g_curClockItem on OK) or the delete
    // box modally over the main dialog; returns IDOK or IDCANCEL (UI thread).
    std::function<INT_PTR(ClockDialogKind kind, HWND owner, const RECT& mainRect)> runClockDialog;
    // One MCI string command; nothing waits for playback (UI thread).
    std::function<void(const CString& command)> sendMci;
    // The temporary folder with a trailing backslash; empty when none (UI thread).
    std::function<CString()> tempFolder;
    // Opens a program through the shell ("open"): a pop-up's button starts
    // the client (UI thread).
    ShellOpenFn shellOpen;

    static AlarmSeams Real();
};
