#include "alarm/ClockFile.h"

#include <string>

namespace {

CString FolderOf(const CString& path) {
    int slash = path.ReverseFind(L'\\');
    return slash > 0 ? path.Left(slash) : CString();
}

// Creates the folder and the folders above it that are missing.
void CreateFolders(const CString& folder) {
    if (folder.IsEmpty() || ::GetFileAttributesW(folder) != INVALID_FILE_ATTRIBUTES) return;
    CreateFolders(FolderOf(folder));
    ::CreateDirectoryW(folder, nullptr);
}

bool ReadWholeFile(const CString& path, std::string& bytes, bool& missing) {
    missing = false;
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return false;
    }
    char buffer[16384];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
        bytes.append(buffer, got);
    ::CloseHandle(file);
    return ok;
}

bool WriteWholeFile(const CString& path, const std::string& bytes) {
    HANDLE file =
        ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size() && ::FlushFileBuffers(file);
    ::CloseHandle(file);
    return ok;
}

}  // namespace

CClockFile::CClockFile(const CString& path, UINT ansiCodePage) : m_path(path), m_ansiCodePage(ansiCodePage) {}

std::vector<stTimeItem> CClockFile::Load() {
    std::string bytes;
    bool missing = false;
    if (!ReadWholeFile(m_path, bytes, missing)) {
        // What is in a file that is there but cannot be read is unknown: no
        // save may replace it, and no backup may be taken from it.
        m_unread = !missing;
        m_backupPending = false;
        return {};
    }
    m_unread = false;
    ClockFileContent content = ReadClockBytes(bytes, m_ansiCodePage);
    m_backupPending = !content.clean;
    return content.items;
}

bool CClockFile::KeepBackup() {
    if (!m_backupPending) return true;
    std::string bytes;
    bool missing = false;
    if (!ReadWholeFile(m_path, bytes, missing)) {
        if (!missing) return false;
        m_backupPending = false;
        return true;
    }
    // An older backup with reminders is worth more than a file without any.
    bool keepOlder = false;
    if (ReadClockBytes(bytes, m_ansiCodePage).items.empty()) {
        std::string older;
        keepOlder = ReadWholeFile(BackupPath(), older, missing) &&
                    !ReadClockBytes(older, m_ansiCodePage).items.empty();
    }
    if (!keepOlder && !::CopyFileW(m_path, BackupPath(), FALSE)) return false;
    m_backupPending = false;
    return true;
}

bool CClockFile::Save(const std::vector<stTimeItem>& items) {
    if (m_unread) return false;
    CreateFolders(FolderOf(m_path));
    if (!KeepBackup()) return false;
    if (items.empty()) {
        return ::DeleteFileW(m_path) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    CString scratch = ScratchPath();
    if (!WriteWholeFile(scratch, WriteClockBytes(items))) {
        ::DeleteFileW(scratch);
        return false;
    }
    if (!::MoveFileExW(scratch, m_path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(scratch);
        return false;
    }
    return true;
}
