#pragma once
// Small stateless helpers for paths, files, versions, URLs, special folders,
// GUIDs and text conversion, shared by all four programs.

#include <windows.h>

#include <string>

#include "framework/CString.h"

// Folder of the running program with its trailing backslash.
void GetModuleDir(CString& dir);
CString GetModuleDir();
// Full path of the running program.
void GetModulePath(CString& path);
// A string value of a file's version resource ("FileVersion"), cut before
// the first "("; empty when the file has none.
CString GetFileVersionString(const wchar_t* filePath, const wchar_t* valueName);
// The file or folder exists.
bool FileExists(const wchar_t* path);
// Reads a whole file into bytes; false, with the system's error for why,
// when it cannot be opened or read. The file is opened sharing reading,
// writing and deleting, so a reader never stands in the way of a program
// that rewrites, moves or deletes it meanwhile.
bool ReadWholeFileShared(const wchar_t* path, std::string& bytes);
// Local file of a URL's entry in the WinINet cache; empty when none.
CString GetUrlCacheFile(const wchar_t* url);
// Keeps the part after the last "/".
void StripToUrlFileName(CString& url);
CString GetUrlFileName(const wchar_t* url);
bool Is64BitWindows();
// A shell special folder (CSIDL_*); false leaves folder unchanged.
bool GetSpecialFolder(int csidl, CString& folder);
// 0 when target (a full path, compared exactly, case included) is found in
// the tree that spec names; 1 otherwise.
int FindFileInTree(const wchar_t* spec, const wchar_t* target);
// A new GUID as 32 upper-case hex digits; returns 1.
int NewGuidString(CString& guid);
// Wide text in the ANSI code page; usedDefault tells whether defaultChar
// stood in for a character the code page lacks.
std::string WideToNarrow(const wchar_t* text, bool* usedDefault, char defaultChar);
std::string WideToNarrowDefault(const wchar_t* text);
