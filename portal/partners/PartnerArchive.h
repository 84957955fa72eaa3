#pragma once
// What a partner-box download may do to the program folder. The list on
// the update host names the archive's address and digest; the archive is
// stored in the program folder under the address's file name and unpacked
// there. Neither the name nor any entry may touch the client's own files.

#include "framework/CString.h"

// The client's four programs, by file name.
bool IsOwnProgramName(const CString& fileName);

// The archive's file name (the address's text after its last "/") is a
// plain file name (IsPlainFileName) of 5 to 99 characters ending in ".zip",
// without "%", and none of our files.
bool IsAcceptableArchiveName(const CString& fileName);

// An entry's path below the program folder (as the zip layer resolves it:
// cleaned, joined and normalised) may be written: it is none of the four
// programs and lies neither in "bin" nor in "skins" (letter case ignored).
bool IsAcceptablePartnerEntry(const CString& relativePath);

// A digest as the list gives it: 32 hexadecimal digits, either case.
bool IsMd5Text(const CString& text);
// Two digests name the same bytes (ASCII letter case ignored).
bool SameMd5(const CString& a, const CString& b);

// Every entry of the archive resolves below folder and may be written
// there. False for an archive that cannot be read.
bool ArchiveStaysOffOwnFiles(const CString& folder, const CString& archivePath);
