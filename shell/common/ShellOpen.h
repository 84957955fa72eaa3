#pragma once
// Opening a web address or starting another program through the shell
// ("open"): the real shell open behind each program's seam struct. Code
// that opens something calls its program's seam, never this, so that a
// test can stand in for the shell.

#include <windows.h>

#include <functional>

#include "framework/CString.h"

// file: a program, document or URL; empty parameters and directory stand
// for none. True when the shell accepted it; an empty file is refused
// without asking.
bool ShellOpen(const CString& file, const CString& parameters, const CString& directory, int show);

// The form of the shell-open seam.
using ShellOpenFn =
    std::function<bool(const CString& file, const CString& parameters, const CString& directory, int show)>;
