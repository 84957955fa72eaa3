#pragma once
// Helpers of the zip-layer tests: where the generated archives are, the
// hostile archives' fixed work folder, and file inspection. A test's own
// work folder is a TestFolder.

#include <windows.h>

#include <string>
#include <vector>

#include "framework/CString.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"

// Full path of an archive that make_zip_fixtures.py wrote (zip_fixtures\ in
// the tests' working folder); src\... names the trees it made them from.
CString FixturePath(const wchar_t* name);

// Full path of a fresh, empty folder zip_work\<name>\ (with its trailing
// backslash) at a place the fixtures know; removed again by RemoveFolderTree.
CString MakeWorkFolder(const wchar_t* name);

// Every file and folder below folder, as paths relative to it ("a\b\c.txt";
// folders end with "\"), sorted.
std::vector<CString> ListTree(const CString& folder);
bool IsFolder(const CString& path);
bool IsFile(const CString& path);
DWORD Attributes(const CString& path);
FILETIME UnixTimeAsFileTime(long long unixTime);
ULONGLONG AsNumber(const FILETIME& time);
