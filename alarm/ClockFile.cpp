#include "alarm/ClockFile.h"

#include "shell/common/FileUtils.h"
#include "shell/common/Md5Context.h"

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

enum class ReadResult { kRead, kMissing, kUnreadable };

ReadResult ReadWholeFile(const CString& path, std::string& bytes) {
    if (ReadWholeFileShared(path, bytes)) return ReadResult::kRead;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::kMissing
                                                                          : ReadResult::kUnreadable;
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

// The bytes go to path + ".new", which then replaces path: until the move,
// the file at path stays whole as it was.
bool ReplaceWhole(const CString& path, const std::string& bytes) {
    CString scratch = path + kClockScratchSuffix;
    if (WriteWholeFile(scratch, bytes) &&
        ::MoveFileExW(scratch, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    ::DeleteFileW(scratch);
    return false;
}

}  // namespace

CClockFile::CClockFile(const CString& path, UINT ansiCodePage) : m_path(path), m_ansiCodePage(ansiCodePage) {}

CClockFile::Known CClockFile::KnownBytes(const std::string& bytes) {
    Known known;
    known.present = true;
    Md5Context md5;
    md5.Update(bytes.data(), bytes.size());
    md5.Final(known.digest.data());
    return known;
}

std::vector<stTimeItem> CClockFile::Load() {
    std::string bytes;
    ReadResult read = ReadWholeFile(m_path, bytes);
    if (read != ReadResult::kRead) {
        // What is in a file that is there but cannot be read is unknown: no
        // save may replace it, and no backup may be taken from it.
        m_unread = read == ReadResult::kUnreadable;
        m_backupPending = false;
        m_known = m_unread ? std::nullopt : std::optional<Known>(Known());
        return {};
    }
    m_unread = false;
    m_known = KnownBytes(bytes);
    ClockFileContent content = ReadClockBytes(bytes, m_ansiCodePage);
    m_backupPending = !content.clean;
    return content.items;
}

bool CClockFile::KeepChangedFile() {
    // The bytes compared are the bytes kept: a write between a look and a
    // copy cannot slip past.
    std::string bytes;
    switch (ReadWholeFile(m_path, bytes)) {
    case ReadResult::kMissing:
        m_backupPending = false;
        return true;
    case ReadResult::kUnreadable:
        // Unknown, so changed; and a version that cannot be read cannot be kept.
        return false;
    case ReadResult::kRead:
        break;
    }
    // Another program wrote the file since we read or wrote it: its version
    // is kept as well (a read can also have caught a rewrite half-way, cut
    // after a whole reminder, which reads as clean).
    if (!m_known || !m_known->present || KnownBytes(bytes).digest != m_known->digest) m_backupPending = true;
    if (!m_backupPending) return true;
    if (!KeepVersion(bytes)) return false;
    m_backupPending = false;
    return true;
}

bool CClockFile::KeepVersion(const std::string& bytes) {
    const CString names[] = {BackupPath(), SecondBackupPath()};
    std::string kept[2];
    ReadResult read[2];
    for (int i = 0; i < 2; ++i) {
        read[i] = ReadWholeFile(names[i], kept[i]);
        if (read[i] == ReadResult::kRead && kept[i] == bytes) return true;
    }
    bool withoutReminders = ReadClockBytes(bytes, m_ansiCodePage).items.empty();
    for (int i = 0; i < 2; ++i) {
        // What another program holds so that it cannot be read may be worth
        // more than this version: the next name is tried instead.
        if (read[i] == ReadResult::kUnreadable) continue;
        // An older copy with reminders is worth more than a file without any.
        if (withoutReminders && read[i] == ReadResult::kRead &&
            !ReadClockBytes(kept[i], m_ansiCodePage).items.empty())
            return true;
        if (ReplaceWhole(names[i], bytes)) return true;
    }
    return false;
}

bool CClockFile::Save(const std::vector<stTimeItem>& items) {
    if (m_unread) return false;
    CreateFolders(FolderOf(m_path));
    if (!KeepChangedFile()) return false;
    if (items.empty()) {
        if (!::DeleteFileW(m_path) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
        m_known = Known();
        return true;
    }
    std::string bytes = WriteClockBytes(items);
    if (!ReplaceWhole(m_path, bytes)) return false;
    // Our own bytes, not the file read back: another program's write just
    // after the move is then a change.
    m_known = KnownBytes(bytes);
    return true;
}
