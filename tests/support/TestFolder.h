#pragma once
// The tests' scratch folder: fresh under the user's temp folder, removed with
// everything in it (read-only files too) when the object goes; and whole-file
// reads and writes.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/CString.h"

// Deletes a folder and everything below it; read-only files are made
// writable first.
inline void RemoveFolderTree(const CString& folder) {
    CString root = folder;
    if (!root.IsEmpty() && root[root.GetLength() - 1] == L'\\') root = root.Left(root.GetLength() - 1);
    WIN32_FIND_DATAW found = {};
    HANDLE find = ::FindFirstFileW(root + L"\\*", &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            CString name(found.cFileName);
            if (name == L"." || name == L"..") continue;
            CString path = root + L"\\" + name;
            ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveFolderTree(path);
            } else {
                ::DeleteFileW(path);
            }
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(root);
}

class TestFolder {
public:
    explicit TestFolder(const wchar_t* tag = L"t") {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        // Unique across runs too: a folder left by a killed run is never reused.
        m_path.Format(L"%lsvel_%ls_%lu_%lu_%lx", temp, tag, ::GetCurrentProcessId(), ++s_counter,
                      static_cast<unsigned long>(now.LowPart));
        ::CreateDirectoryW(m_path, nullptr);
    }
    ~TestFolder() { RemoveFolderTree(m_path); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // Without a trailing backslash.
    const CString& Path() const { return m_path; }
    // With a trailing backslash, for code that takes folders in that form.
    CString Dir() const { return m_path + L"\\"; }
    CString operator/(const wchar_t* name) const { return m_path + L"\\" + name; }
    // The names of the files (not folders) directly in it.
    std::vector<std::wstring> FileNames() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found = {};
        HANDLE find = ::FindFirstFileW(m_path + L"\\*", &found);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    CString m_path;
    static inline unsigned long s_counter = 0;
};

inline bool WriteBytes(const wchar_t* path, const std::string& bytes) {
    HANDLE file =
        ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    return ok && written == bytes.size();
}

// False when the file cannot be opened.
inline bool ReadBytes(const wchar_t* path, std::string& bytes) {
    bytes.clear();
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    return true;
}

// Empty when the file is missing.
inline std::string ReadBytes(const wchar_t* path) {
    std::string bytes;
    ReadBytes(path, bytes);
    return bytes;
}

inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    return WriteBytes(path.c_str(), bytes);
}
inline std::string ReadBytes(const std::wstring& path) {
    return ReadBytes(path.c_str());
}
