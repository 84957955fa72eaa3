#pragma once
// Helpers of the zip-layer tests: where the generated archives are, a work
// folder per test that is removed afterwards, and file inspection.

#include <windows.h>

#include <string>
#include <vector>

#include "framework/CString.h"

// Full path of an archive that make_zip_fixtures.py wrote (zip_fixtures\ in
// the tests' working folder); src\... names the trees it made them from.
CString FixturePath(const wchar_t* name);

// Full path of a fresh, empty folder zip_work\<name>\ (with its trailing
// backslash); removed again by RemoveTree.
CString MakeWorkFolder(const wchar_t* name);
// Deletes a folder with everything in it, read-only files included.
void RemoveTree(const CString& folder);

bool ReadWholeFile(const CString& path, std::string& content);
// Every file and folder below folder, as paths relative to it ("a\b\c.txt";
// folders end with "\"), sorted.
std::vector<CString> ListTree(const CString& folder);
bool IsFolder(const CString& path);
bool IsFile(const CString& path);
DWORD Attributes(const CString& path);
FILETIME UnixTimeAsFileTime(long long unixTime);
ULONGLONG AsNumber(const FILETIME& time);
std::string Narrow(const CString& text);

// A work folder for the current test, removed when the test ends.
class WorkFolder {
public:
    explicit WorkFolder(const wchar_t* name) : m_path(MakeWorkFolder(name)) {}
    ~WorkFolder() { RemoveTree(m_path); }
    const CString& Path() const { return m_path; }
    CString operator/(const wchar_t* relative) const { return m_path + relative; }

private:
    CString m_path;
};
