#pragma once
// File digests for downloads: MD5 of a file's bytes as 32 lower-case hex
// digits, opened by its wide path so that program folders whose names the
// ANSI code page cannot spell work too; and the one step by which the client
// and the updater let a download take its name only once it is verified.

#include "framework/CString.h"

// Empty text when the file cannot be opened or read.
CString GetFileMd5(const wchar_t* path);

// Gives a finished download its name: when the download's digest is md5
// (letter case aside), it replaces target (an existing file of that name
// included). Otherwise, or when the replace fails (target in use, say), the
// download is deleted and target stays as it was. True when target is now
// the verified download.
bool MoveVerifiedDownload(const CString& download, const CString& target, const CString& md5);
