/*
 * Resolves test paths, prepares empty work folders, and reads back trees, attributes and times for
 * tests to compare. Relative paths depend on the process's current folder at the time of the call.
 * Nothing is cached, so each query sees the disk as it stands.
 */
#include "ZipTestSupport.h"

#include <algorithm>

#include "framework/Handles.h"

namespace {

CString FullPath(const CString& path) {
    wchar_t buffer[MAX_PATH * 2];
    DWORD length = ::GetFullPathNameW(path, MAX_PATH * 2, buffer, nullptr);
    // GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small; both
    // cases hand back the path as given.
    return length > 0 && length < MAX_PATH * 2 ? CString(buffer) : path;
}

void ListInto(const CString& root, const CString& relative, std::vector<CString>& out) {
    WIN32_FIND_DATAW found;
    // The names are joined without a separator, so root and relative must each be empty or end
    // with a backslash.
    UniqueFindHandle search(::FindFirstFileW(root + relative + L"*", &found));
    if (!search) return;
    do {
        CString name(found.cFileName);
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(relative + name + L"\\");
            ListInto(root, relative + name + L"\\", out);
        } else {
            out.push_back(relative + name);
        }
    } while (::FindNextFileW(search.Get(), &found));
}

}  // namespace

CString FixturePath(const wchar_t* name) {
    return FullPath(CString(L"zip_fixtures\\") + name);
}

CString MakeWorkFolder(const wchar_t* name) {
    ::CreateDirectoryW(L"zip_work", nullptr);
    CString folder = FullPath(CString(L"zip_work\\") + name) + L"\\";
    RemoveFolderTree(folder);
    ::CreateDirectoryW(folder, nullptr);
    return folder;
}

std::vector<CString> ListTree(const CString& folder) {
    CString root = folder;
    if (!root.IsEmpty() && root[root.GetLength() - 1] != L'\\') root += L'\\';
    std::vector<CString> entries;
    ListInto(root, CString(), entries);
    std::sort(entries.begin(), entries.end());
    return entries;
}

DWORD Attributes(const CString& path) {
    return ::GetFileAttributesW(path);
}

bool IsFolder(const CString& path) {
    DWORD attributes = Attributes(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const CString& path) {
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FILETIME UnixTimeAsFileTime(long long unixTime) {
    // Moves the epoch from 1970 to 1601, then counts in 100 ns units: 0 becomes
    // 116444736000000000.
    ULONGLONG ticks = static_cast<ULONGLONG>(unixTime + 11644473600LL) * 10000000ULL;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

ULONGLONG AsNumber(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
