#pragma once
// Folder helpers of the zip layer: the extraction folder and the folders that
// entries name are made before their files.

// Creates base (when given and missing) and then every folder of path below
// it, parents before children. path is relative to base and may end with a
// separator; both "\" and "/" separate. Failures are left to the file
// creation that follows, which reports them.
void EnsureFolderChain(const wchar_t* base, const wchar_t* path);
// The path names an existing folder.
bool FolderExists(const wchar_t* path);
// Creates every folder along path, from its first component to its last;
// true only when the deepest folder was created by this call. path must not
// be empty.
bool CreateFolderChain(const wchar_t* path);
