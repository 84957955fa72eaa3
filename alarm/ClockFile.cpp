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

using Stamp = CClockFile::Stamp;

bool IsMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// stamp, when given, is taken before the first byte is read: a writer that
// goes on meanwhile changes the file from what it says, never the other way.
bool ReadWholeFile(const CString& path, std::string& bytes, bool& missing, Stamp* stamp = nullptr) {
    missing = false;
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        missing = IsMissingError(::GetLastError());
        return false;
    }
    if (stamp) {
        BY_HANDLE_FILE_INFORMATION info = {};
        if (!::GetFileInformationByHandle(file, &info)) {
            ::CloseHandle(file);
            return false;
        }
        stamp->present = true;
        stamp->size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        stamp->lastWrite = info.ftLastWriteTime;
    }
    char buffer[16384];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
        bytes.append(buffer, got);
    ::CloseHandle(file);
    return ok;
}

// False when the file's state cannot be told.
bool ReadStamp(const CString& path, Stamp& stamp) {
    stamp = Stamp();
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return IsMissingError(::GetLastError());
    stamp.present = true;
    stamp.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.lastWrite = data.ftLastWriteTime;
    return true;
}

bool SameStamp(const Stamp& a, const Stamp& b) {
    if (a.present != b.present) return false;
    return !a.present || (a.size == b.size && ::CompareFileTime(&a.lastWrite, &b.lastWrite) == 0);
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
    Stamp stamp;
    if (!ReadWholeFile(m_path, bytes, missing, &stamp)) {
        // What is in a file that is there but cannot be read is unknown: no
        // save may replace it, and no backup may be taken from it.
        m_unread = !missing;
        m_backupPending = false;
        m_known = missing ? std::optional<Stamp>(Stamp()) : std::nullopt;
        return {};
    }
    m_unread = false;
    m_known = stamp;
    ClockFileContent content = ReadClockBytes(bytes, m_ansiCodePage);
    m_backupPending = !content.clean;
    return content.items;
}

void CClockFile::NoteOwnFile() {
    Stamp stamp;
    if (ReadStamp(m_path, stamp)) {
        m_known = stamp;
    } else {
        // Not known: the next save keeps what it finds, which loses nothing.
        m_known = Stamp();
        m_known->present = true;
        m_known->size = ~0ULL;
    }
}

bool CClockFile::KeepBackup() {
    // Another program wrote the file since we read or wrote it: its version
    // is kept as well (a read can also have caught a rewrite half-way, cut
    // after a whole reminder, which reads as clean).
    if (!m_backupPending && m_known) {
        Stamp now;
        if (!ReadStamp(m_path, now) || !SameStamp(now, *m_known)) m_backupPending = true;
    }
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
        if (!::DeleteFileW(m_path) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
        m_known = Stamp();
        return true;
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
    NoteOwnFile();
    return true;
}
