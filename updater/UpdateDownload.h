#pragma once
// The updater's own HTTP transfer over WinINet, used for the release manifest
// and the release archive. Replies are never taken from or left in the
// browser cache, so a manifest is always the host's current one whatever
// cache headers the host sends. Certificate checks stay as the platform
// makes them.

#include <windows.h>

#include "framework/CString.h"

// Saves the body of url (HTTP 200 only) into path, replacing the file. False
// on any failure (no connection within connectTimeoutMs when it is not 0,
// another status, a broken transfer); a file written part-way is deleted.
bool DownloadUrlToFile(const wchar_t* url, const wchar_t* path, DWORD connectTimeoutMs = 0);

// A new empty file with a unique name in folder (the user's temp folder when
// empty) for a download to land in; empty text when none can be made. The
// caller deletes or renames it.
CString MakeTempDownloadFile(const CString& folder = CString());
