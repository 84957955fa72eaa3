#include "ZipTestSupport.h"

#include <algorithm>

#include "framework/Handles.h"

namespace {

CString FullPath(const CString& path) {
    wchar_t buffer[MAX_PATH * 2];
    DWORD length = ::GetFullPathNameW(path, MAX_PATH * 2, buffer, nullptr);
    return length > 0 && length < MAX_PATH * 2 ? CString(buffer) : path;
}

void ListInto(const CString& root, const CString& relative, std::vector<CString>& out) {
    WIN32_FIND_DATAW found;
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
    RemoveTree(folder);
    ::CreateDirectoryW(folder, nullptr);
    return folder;
}

void RemoveTree(const CString& folder) {
    CString root = folder;
    if (!root.IsEmpty() && root[root.GetLength() - 1] != L'\\') root += L'\\';
    std::vector<CString> entries;
    ListInto(root, CString(), entries);
    // Deepest first, so that folders are empty when their turn comes.
    std::sort(entries.begin(), entries.end(), [](const CString& a, const CString& b) { return b < a; });
    for (const CString& entry : entries) {
        CString path = root + entry;
        ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        if (entry[entry.GetLength() - 1] == L'\\') {
            ::RemoveDirectoryW(path);
        } else {
            ::DeleteFileW(path);
        }
    }
    ::RemoveDirectoryW(root);
}

bool ReadWholeFile(const CString& path, std::string& content) {
    content.clear();
    UniqueHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    return true;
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
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const CString& path) {
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FILETIME UnixTimeAsFileTime(long long unixTime) {
    ULONGLONG ticks = static_cast<ULONGLONG>(unixTime + 11644473600LL) * 10000000ULL;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

ULONGLONG AsNumber(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::string Narrow(const CString& text) {
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    if (length > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), &out[0], length, nullptr, nullptr);
    return out;
}
