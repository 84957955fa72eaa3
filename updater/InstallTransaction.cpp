#include "updater/InstallTransaction.h"

#include <algorithm>
#include <set>
#include <vector>

#include "framework/Handles.h"
#include "shell/common/FileUtils.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/ProgramFolder.h"
#include "shell/common/UpdaterWork.h"
#include "updater/ProcessControl.h"

namespace {

// Journal lines: a header naming the archive and the two folders of the
// work folder, then one line per step, then the committed mark.
const char kArchiveTag[] = "archive ";
const char kStageTag[] = "stage ";
const char kBackupTag[] = "backup ";
const char kMadeFolderTag[] = "made ";
const char kMovedAsideTag[] = "aside ";
const char kPlacedNewTag[] = "place ";

// Undo steps are tried this often, the pause doubling from the first.
constexpr int kUndoAttempts = 6;
constexpr DWORD kFirstUndoPauseMs = 25;

struct StagedItem {
    CString relative;  // below the staging folder, no leading separator
    bool isFolder = false;
};

// Every item below root, in the order the file system lists them.
void ListStagedItems(const CString& root, const CString& relative, std::vector<StagedItem>& items) {
    CString pattern = root + relative + L"*";
    WIN32_FIND_DATAW found = {};
    UniqueFindHandle find(::FindFirstFileW(pattern, &found));
    if (!find) return;
    do {
        CString name(found.cFileName);
        if (name == L"." || name == L"..") continue;
        StagedItem item;
        item.relative = relative + name;
        item.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        items.push_back(item);
        if (item.isFolder) ListStagedItems(root, item.relative + L"\\", items);
    } while (::FindNextFileW(find.Get(), &found));
}

bool IsFolder(const wchar_t* path) {
    DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const wchar_t* path) {
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Creates every missing folder of path (which ends in a backslash).
void MakeFolders(const CString& path) {
    for (int slash = path.Find(L'\\', 3); slash > 0; slash = path.Find(L'\\', slash + 1)) {
        ::CreateDirectoryW(path.Left(slash), nullptr);
    }
}

CString ParentOf(const CString& path) {
    int slash = path.ReverseFind(L'\\');
    return slash < 0 ? CString() : path.Left(slash + 1);
}

// Best effort: what cannot be deleted now (a running program's file) stays.
void RemoveTree(const CString& path) {
    DWORD attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (attributes & FILE_ATTRIBUTE_READONLY)
            ::SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
        ::DeleteFileW(path);
        return;
    }
    WIN32_FIND_DATAW found = {};
    UniqueFindHandle find(::FindFirstFileW(path + L"\\*", &found));
    if (find) {
        do {
            CString name(found.cFileName);
            if (name == L"." || name == L"..") continue;
            RemoveTree(path + L"\\" + name);
        } while (::FindNextFileW(find.Get(), &found));
    }
    find.Reset();
    ::RemoveDirectoryW(path);
}

void RemoveEmptyFolders(const CString& path) {
    if (!IsFolder(path)) return;
    WIN32_FIND_DATAW found = {};
    UniqueFindHandle find(::FindFirstFileW(path + L"\\*", &found));
    if (find) {
        do {
            CString name(found.cFileName);
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveEmptyFolders(path + L"\\" + name);
        } while (::FindNextFileW(find.Get(), &found));
    }
    find.Reset();
    ::RemoveDirectoryW(path);
}

CString WithoutTrailingSlash(const CString& folder) {
    CString path(folder);
    while (path.GetLength() > 3 && path[path.GetLength() - 1] == L'\\')
        path = path.Left(path.GetLength() - 1);
    return path;
}

std::string ToUtf8(const CString& text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 1 ? n - 1 : 0, '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}

CString FromUtf8(const std::string& text) {
    if (text.empty()) return CString();
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return CString(std::move(out));
}

bool StartsWith(const std::string& line, const char* tag, std::string* rest) {
    size_t length = strlen(tag);
    if (line.compare(0, length, tag) != 0) return false;
    *rest = line.substr(length);
    return true;
}

// A relative path the journal may name: below its base, never above it.
bool IsSafeRelative(const CString& relative) {
    if (relative.IsEmpty() || relative[0] == L'\\' || relative.Find(L':') >= 0) return false;
    CString padded = L"\\" + relative + L"\\";
    return padded.Find(L"\\..\\") < 0 && padded.Find(L"\\.\\") < 0;
}

struct JournalStep {
    enum Kind { kMadeFolder, kMovedAside, kPlacedNew } kind;
    CString relative;
};

// What a journal on disk says.
struct JournalRecord {
    CString archive;
    CString stageDir, asideDir;  // full paths with a trailing backslash; empty when not written
    std::vector<JournalStep> steps;
    bool committed = false;
};

bool ReadJournal(const CString& programDir, JournalRecord& record) {
    CString path = GetInstallJournalPath(programDir);
    std::string text;
    if (!ReadWholeFileShared(path, text)) return false;
    CString workDir = GetUpdaterWorkDir(programDir);
    // Only whole lines count: a line cut short by a kill was never acted on.
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start), rest;
        if (line == kJournalCommitLine) {
            record.committed = true;
        } else if (StartsWith(line, kArchiveTag, &rest)) {
            record.archive = FromUtf8(rest);
        } else if (StartsWith(line, kStageTag, &rest)) {
            CString name = FromUtf8(rest);
            if (IsPlainFileName(name)) record.stageDir = workDir + name + L"\\";
        } else if (StartsWith(line, kBackupTag, &rest)) {
            CString name = FromUtf8(rest);
            if (IsPlainFileName(name)) record.asideDir = workDir + name + L"\\";
        } else {
            JournalStep step{JournalStep::kMadeFolder, CString()};
            if (StartsWith(line, kMadeFolderTag, &rest)) {
                step.kind = JournalStep::kMadeFolder;
            } else if (StartsWith(line, kMovedAsideTag, &rest)) {
                step.kind = JournalStep::kMovedAside;
            } else if (StartsWith(line, kPlacedNewTag, &rest)) {
                step.kind = JournalStep::kPlacedNew;
            } else {
                continue;
            }
            step.relative = FromUtf8(rest);
            if (IsSafeRelative(step.relative)) record.steps.push_back(step);
        }
    }
    return true;
}

// Retries an undo step with a growing pause: a scanner or an indexer that
// has the file open lets go soon.
bool Retry(const InstallSeams& seams, const std::function<bool()>& attempt) {
    DWORD pause = kFirstUndoPauseMs;
    for (int i = 0;; ++i) {
        if (attempt()) return true;
        if (i + 1 == kUndoAttempts) return false;
        seams.pause(pause);
        pause *= 2;
    }
}

// Puts one file back over whatever stands at target now. A running
// program's file (the client a user started over a half-replaced folder, the
// updater itself) cannot be replaced, only renamed: when the replacing move
// fails, what stands there is first moved to displaced, in the staging
// folder, which goes with it.
bool MoveBack(const InstallSeams& seams, const CString& from, const CString& to, const CString& displaced) {
    DWORD attributes = ::GetFileAttributesW(to);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(to, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (seams.moveFile(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    if (displaced.IsEmpty() || !Exists(to) || IsFolder(to)) return false;
    MakeFolders(ParentOf(displaced));
    if (!seams.moveFile(to, displaced, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return false;
    return seams.moveFile(from, to, MOVEFILE_WRITE_THROUGH);
}

// Undoes the steps in reverse order. Each step looks at the files as they
// are, so undoing again after a kill or a failure is safe: a step that was
// written but never made, or that is undone already, does nothing. True
// when every step is undone; a step that fails does not stop the others.
bool UndoSteps(const CString& programDir, const JournalRecord& record, const InstallSeams& seams) {
    std::set<std::wstring> movedAside;
    for (const JournalStep& step : record.steps) {
        if (step.kind == JournalStep::kMovedAside) movedAside.insert(step.relative.GetString());
    }
    bool complete = true;
    for (auto step = record.steps.rbegin(); step != record.steps.rend(); ++step) {
        CString target = programDir + step->relative;
        switch (step->kind) {
            case JournalStep::kPlacedNew: {
                // A file that was there before comes back over the new one
                // with its moved-aside step; only a file new to the folder
                // goes back to the staging folder here.
                if (movedAside.count(step->relative.GetString()) || !Exists(target)) break;
                if (record.stageDir.IsEmpty()) {
                    complete = false;
                    break;
                }
                CString staged = record.stageDir + step->relative;
                MakeFolders(ParentOf(staged));
                complete &= Retry(seams, [&] { return MoveBack(seams, target, staged, CString()); });
                break;
            }
            case JournalStep::kMovedAside: {
                if (record.asideDir.IsEmpty()) {
                    complete = false;
                    break;
                }
                CString aside = record.asideDir + step->relative;
                if (!Exists(aside)) break;  // never moved, or back already
                CString displaced = record.stageDir.IsEmpty() ? CString() : record.stageDir + step->relative;
                complete &= Retry(seams, [&] { return MoveBack(seams, aside, target, displaced); });
                break;
            }
            case JournalStep::kMadeFolder:
                if (!IsFolder(target)) break;
                complete &= Retry(seams, [&] { return ::RemoveDirectoryW(target) != FALSE; });
                break;
        }
    }
    return complete;
}

// The journal being written: each line is on disk before its step is made.
class JournalWriter {
public:
    JournalWriter(const CString& path, const InstallSeams& seams) : m_seams(seams) {
        m_file.Reset(::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    bool IsOpen() const { return static_cast<bool>(m_file); }

    bool Append(const std::string& line) {
        if (!m_file) return false;
        if (m_seams.beforeJournalLine) m_seams.beforeJournalLine(line);
        std::string bytes = line + "\n";
        DWORD written = 0;
        return ::WriteFile(m_file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size() && ::FlushFileBuffers(m_file.Get());
    }
    bool Append(const char* tag, const CString& text) { return Append(tag + ToUtf8(text)); }
    void Close() { m_file.Reset(); }

private:
    const InstallSeams& m_seams;
    UniqueHandle m_file;
};

// The replacement's steps, journalled and kept for an undo in this run.
class Replacement {
public:
    Replacement(const CString& programDir, JournalRecord& record, JournalWriter& journal,
                const InstallSeams& seams)
        : m_programDir(programDir), m_record(record), m_journal(journal), m_seams(seams) {}

    bool PlaceFolder(const CString& relative) {
        CString target = m_programDir + relative;
        if (IsFolder(target)) return true;
        if (Exists(target)) return false;  // a file where the release has a folder
        if (!Journal(JournalStep::kMadeFolder, kMadeFolderTag, relative)) return false;
        return ::CreateDirectoryW(target, nullptr) != FALSE;
    }

    bool PlaceFile(const CString& relative) {
        CString target = m_programDir + relative;
        if (IsFolder(target)) return false;  // a folder where the release has a file
        if (Exists(target)) {
            CString aside = m_record.asideDir + relative;
            MakeFolders(ParentOf(aside));
            if (!Journal(JournalStep::kMovedAside, kMovedAsideTag, relative)) return false;
            if (!m_seams.moveFile(target, aside, MOVEFILE_WRITE_THROUGH)) return false;
        }
        if (!Journal(JournalStep::kPlacedNew, kPlacedNewTag, relative)) return false;
        return m_seams.moveFile(m_record.stageDir + relative, target, MOVEFILE_WRITE_THROUGH) != FALSE;
    }

private:
    bool Journal(JournalStep::Kind kind, const char* tag, const CString& relative) {
        // Kept before it is written: a step whose line may have reached the
        // disk is undone like any other.
        m_record.steps.push_back({kind, relative});
        return m_journal.Append(tag, relative);
    }

    const CString& m_programDir;
    JournalRecord& m_record;
    JournalWriter& m_journal;
    const InstallSeams& m_seams;
};

// A folder name under workDir that is not taken: a folder of an earlier
// installation may still be there when something in it was in use.
CString NewFolderName(const CString& workDir, const wchar_t* prefix) {
    for (DWORD n = ::GetCurrentProcessId();; ++n) {
        CString name = FormatString(L"%s%lx", prefix, n);
        if (!Exists(workDir + name)) return name;
    }
}

// Staged files reach the disk before any of them replaces an old one.
int FlushStagedFiles(const CString& stageDir, const std::vector<StagedItem>& items) {
    int files = 0;
    for (const StagedItem& item : items) {
        if (item.isFolder) continue;
        ++files;
        UniqueHandle file(::CreateFileW(stageDir + item.relative, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) ::FlushFileBuffers(file.Get());
    }
    return files;
}

void DeleteJournal(const CString& programDir) {
    ::DeleteFileW(GetInstallJournalPath(programDir));
    ::RemoveDirectoryW(WithoutTrailingSlash(GetUpdaterWorkDir(programDir)));
}

// After a complete undo: the staging folder goes, the moved-aside folder is
// empty, and the journal goes last.
void TidyAfterUndo(const CString& programDir, const JournalRecord& record) {
    if (!record.stageDir.IsEmpty()) RemoveTree(WithoutTrailingSlash(record.stageDir));
    if (!record.asideDir.IsEmpty()) RemoveEmptyFolders(WithoutTrailingSlash(record.asideDir));
    DeleteJournal(programDir);
}

}  // namespace

InstallSeams InstallSeams::Real() {
    return InstallSeams();
}

CString GetInstallWorkDir(const CString& programDir) {
    return GetUpdaterWorkDir(programDir);
}

RecoveryOutcome RecoverInstall(const CString& programDir, const InstallSeams& seams) {
    JournalRecord record;
    if (!ReadJournal(programDir, record)) return RecoveryOutcome::kNothingToDo;
    if (record.committed) {
        // Every new file is in place: finish what the killed run would
        // have done after its commit.
        if (!record.stageDir.IsEmpty()) RemoveTree(WithoutTrailingSlash(record.stageDir));
        if (!record.asideDir.IsEmpty()) RemoveTree(WithoutTrailingSlash(record.asideDir));
        CString iniPath = BinFilePath(programDir, kConfigIniName);
        CString pending = PendingArchivePath(programDir, ReadPendingUpdate(iniPath).archiveName);
        if (!pending.IsEmpty() && !record.archive.IsEmpty() && SameFilePath(pending, record.archive)) {
            ::SetFileAttributesW(pending, FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(pending);
            ClearPendingUpdate(iniPath);
        }
        DeleteJournal(programDir);
        return RecoveryOutcome::kCompleted;
    }
    if (!UndoSteps(programDir, record, seams)) return RecoveryOutcome::kIncomplete;
    TidyAfterUndo(programDir, record);
    return RecoveryOutcome::kRolledBack;
}

void RemoveInstallLeftovers(const CString& programDir) {
    CString workDir = GetInstallWorkDir(programDir);
    if (!IsFolder(workDir)) return;
    // Moved-aside files of a journal that is not closed may be the only
    // copies of the old release.
    if (Exists(GetInstallJournalPath(programDir))) return;
    RemoveTree(WithoutTrailingSlash(workDir));
}

void CloseInstallJournal(const CString& programDir) {
    if (ReadInstallJournalState(programDir) == JournalState::kCommitted) DeleteJournal(programDir);
}

InstallOutcome InstallArchive(const CString& programDir, const CString& archive,
                              const UnpackProgress& progress, CString* failedPath,
                              const InstallSeams& seams) {
    // Never over a folder that an earlier run left half-replaced.
    RecoveryOutcome recovery = RecoverInstall(programDir, seams);
    if (recovery == RecoveryOutcome::kIncomplete) {
        if (failedPath) *failedPath = GetInstallJournalPath(programDir);
        return InstallOutcome::kRollbackIncomplete;
    }
    RemoveInstallLeftovers(programDir);

    CString workDir = GetInstallWorkDir(programDir);
    MakeFolders(workDir);
    JournalRecord record;
    record.archive = archive;
    // Short names: staged paths must stay within MAX_PATH like the
    // program folder's own.
    CString stageName = NewFolderName(workDir, L"new");
    record.stageDir = workDir + stageName + L"\\";
    CString asideName = NewFolderName(workDir, L"old");
    record.asideDir = workDir + asideName + L"\\";

    JournalWriter journal(GetInstallJournalPath(programDir), seams);
    if (!journal.IsOpen() || !journal.Append(kArchiveTag, archive) || !journal.Append(kStageTag, stageName) ||
        !journal.Append(kBackupTag, asideName)) {
        journal.Close();
        DeleteJournal(programDir);
        if (failedPath) *failedPath = GetInstallJournalPath(programDir);
        return InstallOutcome::kUnpackFailed;
    }
    MakeFolders(record.stageDir);

    std::vector<StagedItem> items;
    bool staged = UnpackArchive(archive, record.stageDir, progress);
    if (staged) {
        ListStagedItems(record.stageDir, CString(), items);
        // A walk that ended early without saying so must not pass for the
        // whole release.
        staged = FlushStagedFiles(record.stageDir, items) == CountArchiveFiles(archive);
    }
    if (!staged) {
        if (failedPath) *failedPath = archive;
        journal.Close();
        TidyAfterUndo(programDir, record);
        return InstallOutcome::kUnpackFailed;
    }
    // The user's files in bin belong to no release: an archive that holds
    // one is refused whole, before any file of it is put in place.
    for (const StagedItem& item : items) {
        if (!IsSystemBinPath(item.relative)) continue;
        if (failedPath) *failedPath = programDir + item.relative;
        journal.Close();
        TidyAfterUndo(programDir, record);
        return InstallOutcome::kUnpackFailed;
    }

    // In name order, the same on every file system: a folder comes before
    // what it holds, since its path is a prefix of theirs.
    std::sort(items.begin(), items.end(), [](const StagedItem& a, const StagedItem& b) {
        return ::CompareStringOrdinal(a.relative, -1, b.relative, -1, TRUE) == CSTR_LESS_THAN;
    });
    Replacement replacement(programDir, record, journal, seams);
    for (const StagedItem& item : items) {
        bool placed =
            item.isFolder ? replacement.PlaceFolder(item.relative) : replacement.PlaceFile(item.relative);
        if (!placed) {
            if (failedPath) *failedPath = programDir + item.relative;
            journal.Close();
            if (!UndoSteps(programDir, record, seams)) return InstallOutcome::kRollbackIncomplete;
            TidyAfterUndo(programDir, record);
            return InstallOutcome::kReplaceFailed;
        }
    }
    if (!journal.Append(kJournalCommitLine)) {
        if (failedPath) *failedPath = GetInstallJournalPath(programDir);
        journal.Close();
        if (!UndoSteps(programDir, record, seams)) return InstallOutcome::kRollbackIncomplete;
        TidyAfterUndo(programDir, record);
        return InstallOutcome::kReplaceFailed;
    }
    journal.Close();
    RemoveTree(WithoutTrailingSlash(record.stageDir));
    // The old files of a program that still runs (the updater itself)
    // cannot be deleted yet and stay for a later run.
    RemoveTree(WithoutTrailingSlash(record.asideDir));
    return InstallOutcome::kInstalled;
}
