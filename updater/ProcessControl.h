#pragma once
// Finding and ending the programs of our own program folder. A process counts
// as ours only when its image file is exactly the program of that folder
// (full path, compared as the file system does), so a program of the same
// name elsewhere, or another installation, is never touched. No privilege is
// raised: the user's own processes can be opened without it.

#include <windows.h>

#include "framework/CString.h"

// True when a process runs programDir + exeName.
bool IsOurProgramRunning(const CString& programDir, const wchar_t* exeName);

// Ends every process running programDir + exeName and waits up to waitMs for
// them to exit, so that their files are free before anything is written.
// Returns how many were ended; false in *allExited when one outlived the wait.
// A process ended in the middle of rewriting the settings file would leave
// it cut: the settings lock of programDir is taken first (waiting up to
// kSettingsLockWaitMs, for a write under way to end) and held until the
// processes are gone or the wait is over. They are ended whether or not the
// lock could be had.
int EndOurProgram(const CString& programDir, const wchar_t* exeName, DWORD waitMs, bool* allExited = nullptr);

// True when both paths name the same file: letter case and short (8.3) names
// do not matter.
bool SameFilePath(const wchar_t* a, const wchar_t* b);
