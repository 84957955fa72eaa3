#pragma once
// The tray icon record's size must match what the installed shell knows:
// an older Shell32 rejects a record larger than its own.

#include <windows.h>

// A dotted version text as a 64-bit value: the first three parts, as
// decimal numbers, in the three most significant 16-bit fields (first part
// highest); the lowest field is 0. '6.0.2900.5512' -> 6, 0, 2900, 0.
unsigned long long VersionToUInt64(const wchar_t* text);

// NOTIFYICONDATAW's cbSize for a Shell32 of the given version (as
// VersionToUInt64 gives it): the whole record from 6.0 with a build number
// on; the 6.0 record for a 6.0 without one; the 5.0 record from 5.0; the
// first record below that.
DWORD NotifyIconRecordSize(unsigned long long shellVersion);
