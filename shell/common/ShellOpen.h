#pragma once
// Opening a web address or starting another program through the shell
// ("open"). It is the one place where the programs hand something to the
// shell, so a test can put a recorder in its place instead of starting a
// browser or a program.

#include <windows.h>

// file: a program, document or URL; parameters and directory may be null.
// True when the shell accepted it.
bool ShellOpen(const wchar_t* file, const wchar_t* parameters = nullptr, const wchar_t* directory = nullptr,
               int show = SW_SHOW);

using ShellOpenHandler = bool (*)(const wchar_t* file, const wchar_t* parameters, const wchar_t* directory,
                                  int show);
// Replaces the handler (null restores ShellExecuteW); returns the previous one.
ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler);
