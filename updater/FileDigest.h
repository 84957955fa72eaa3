#pragma once
// The updater's file digest: MD5 of a file's bytes as 32 lower-case hex
// digits, opened by its wide path so that program folders whose names the
// ANSI code page cannot spell work too.

#include "framework/CString.h"

// Empty text when the file cannot be opened or read.
CString GetFileMd5(const wchar_t* path);
