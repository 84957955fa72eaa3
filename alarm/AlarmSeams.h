#pragma once
// What differs between a user's machine and a test: the clock, the add/edit
// dialog and the delete box (modal: a test answers them), the MCI string
// commands and the temporary folder of the sound. The application object
// wires the real ones (Real()); tests put in their own.

#include <windows.h>

#include <functional>

#include "alarm/DueCheck.h"
#include "framework/CString.h"

enum class ClockDialogKind { kAdd, kEdit, kDelete };

struct AlarmSeams {
    LocalClock clock;
    // Runs the add/edit dialog (filling g_curClockItem on OK) or the delete
    // box modally over the main dialog; returns IDOK or IDCANCEL.
    std::function<INT_PTR(ClockDialogKind kind, HWND owner, const RECT& mainRect)> runClockDialog;
    // One MCI string command; nothing waits for playback.
    std::function<void(const CString& command)> sendMci;
    // The temporary folder with a trailing backslash; empty when none.
    std::function<CString()> tempFolder;

    static AlarmSeams Real();
};
