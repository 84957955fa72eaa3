#pragma once
// Entry names of ZIP archives come from outside: these turn them into names
// relative to the extraction folder and decide, on the full path after
// joining, whether a name may be written at all. Nothing an archive names
// may land outside the folder it is extracted into.

#include <cstddef>

#include "framework/CString.h"

// UTF-8 bytes of an entry name as wide text, whatever the archive's flags say
// (Info-ZIP's zip writes UTF-8 without the UTF-8 flag). The name ends at a
// NUL byte; invalid sequences become U+FFFD.
CString DecodeZipEntryName(const char* bytes, size_t length);

// Applies, until none applies any more: a name whose second character is ":"
// loses its first two characters (drive prefix); a leading "\" or "/" is
// dropped; a name containing "\..\", "\../", "/../" or "/..\" loses
// everything up to and including the first of them; a leading "..\" or "../"
// is dropped. Then every remaining ":" becomes "_", so that no name can
// address a drive or an alternate data stream further in.
CString CleanZipEntryName(const CString& name);

// Some folder or file component of a relative path is a device name
// (IsDeviceName): Windows opens such a name as the device instead of a file.
bool ContainsReservedDeviceName(const CString& relativePath);

// A component that ends in "." or " " (EndsInDotOrBlank), other than the
// steps "." and "..": Windows drops those characters when it opens the path,
// in the last component at least, so "a.txt." would write "a.txt" and two
// entries could name one file; other file systems keep them. Such names are
// refused.
bool IsAmbiguousNameComponent(const CString& component);
// Some component of a path, split at "\" and "/", is ambiguous.
bool ContainsAmbiguousNameComponent(const CString& relativePath);

// Joins base folder and entry name and normalises the result the way the
// file system will (GetFullPathNameW: "." and ".." steps, "/" as "\",
// trailing dots and spaces). Succeeds only when the full path lies inside the
// base folder, or is the base folder itself, is shorter than MAX_PATH, has
// no ":" below the base, names no device and has no ambiguous component
// (checked on the name before normalising). fullPath gets the normalised path, relativePath its part
// below the base folder (empty for the base folder itself), baseFullPath the
// normalised base folder with its trailing backslash.
bool ResolveZipTargetPath(const CString& baseFolder, const CString& name, CString& fullPath,
                          CString& relativePath, CString& baseFullPath);
