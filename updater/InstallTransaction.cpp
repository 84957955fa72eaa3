#include "updater/InstallTransaction.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "framework/Handles.h"

namespace {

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

// The steps of one replacement, undone in reverse order on failure.
class ReplaceJournal {
public:
    ReplaceJournal(const CString& stageDir, const CString& programDir, const CString& asideDir)
        : m_stageDir(stageDir), m_programDir(programDir), m_asideDir(asideDir) {}
    // Whatever ends the replacement early (a failed step, an exception) puts
    // the old files back.
    ~ReplaceJournal() { Undo(); }
    ReplaceJournal(const ReplaceJournal&) = delete;
    ReplaceJournal& operator=(const ReplaceJournal&) = delete;

    // The replacement is complete: nothing is undone any more.
    void Commit() { m_steps.clear(); }

    bool PlaceFolder(const CString& relative) {
        CString target = m_programDir + relative;
        if (IsFolder(target)) return true;
        if (Exists(target)) return false;  // a file where the release has a folder
        if (!::CreateDirectoryW(target, nullptr)) return false;
        m_steps.push_back({Step::kMadeFolder, relative});
        return true;
    }

    bool PlaceFile(const CString& relative) {
        CString target = m_programDir + relative;
        if (IsFolder(target)) return false;  // a folder where the release has a file
        if (Exists(target)) {
            CString aside = m_asideDir + relative;
            MakeFolders(ParentOf(aside));
            if (!::MoveFileExW(target, aside, 0)) return false;
            m_steps.push_back({Step::kMovedAside, relative});
        }
        if (!::MoveFileExW(m_stageDir + relative, target, 0)) return false;
        m_steps.push_back({Step::kPlacedNew, relative});
        return true;
    }

    void Undo() {
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step) {
            CString target = m_programDir + step->relative;
            switch (step->kind) {
                case Step::kPlacedNew:
                    ::MoveFileExW(target, m_stageDir + step->relative, 0);
                    break;
                case Step::kMovedAside:
                    ::MoveFileExW(m_asideDir + step->relative, target, 0);
                    break;
                case Step::kMadeFolder:
                    ::RemoveDirectoryW(target);
                    break;
            }
        }
        m_steps.clear();
    }

private:
    struct Step {
        enum Kind { kMadeFolder, kMovedAside, kPlacedNew } kind;
        CString relative;
    };
    CString m_stageDir, m_programDir, m_asideDir;
    std::vector<Step> m_steps;
};

// A folder name under workDir that is not taken: a folder of an earlier
// installation may still be there when something in it was in use.
CString NewFolderIn(const CString& workDir, const wchar_t* prefix) {
    for (DWORD n = ::GetCurrentProcessId();; ++n) {
        CString folder = workDir + FormatString(L"%s%lx\\", prefix, n);
        if (!Exists(folder)) return folder;
    }
}

}  // namespace

CString GetInstallWorkDir(const CString& programDir) {
    return programDir + L"bin\\VelpatchWork\\";
}

void RemoveInstallLeftovers(const CString& programDir) {
    CString workDir = GetInstallWorkDir(programDir);
    if (!IsFolder(workDir)) return;
    RemoveTree(WithoutTrailingSlash(workDir));
}

bool ReplaceFromStage(const CString& stageDir, const CString& programDir, const CString& asideDir,
                      CString* failedPath) {
    std::vector<StagedItem> items;
    ListStagedItems(stageDir, CString(), items);
    // In name order, the same on every file system: a folder comes before
    // what it holds, since its path is a prefix of theirs.
    std::sort(items.begin(), items.end(), [](const StagedItem& a, const StagedItem& b) {
        return ::CompareStringOrdinal(a.relative, -1, b.relative, -1, TRUE) == CSTR_LESS_THAN;
    });
    ReplaceJournal journal(stageDir, programDir, asideDir);
    for (const StagedItem& item : items) {
        bool placed = item.isFolder ? journal.PlaceFolder(item.relative) : journal.PlaceFile(item.relative);
        if (!placed) {
            if (failedPath) *failedPath = programDir + item.relative;
            journal.Undo();
            return false;
        }
    }
    journal.Commit();
    return true;
}

InstallOutcome InstallArchive(const CString& programDir, const CString& archive,
                              const UnpackProgress& progress, CString* failedPath) {
    RemoveInstallLeftovers(programDir);
    CString workDir = GetInstallWorkDir(programDir);
    // Short names: staged paths must stay within MAX_PATH like the
    // program folder's own.
    CString stageDir = NewFolderIn(workDir, L"new");
    CString asideDir = NewFolderIn(workDir, L"old");
    MakeFolders(stageDir);

    InstallOutcome outcome = InstallOutcome::kInstalled;
    if (!UnpackArchive(archive, stageDir, progress)) {
        outcome = InstallOutcome::kUnpackFailed;
        if (failedPath) *failedPath = archive;
    } else if (!ReplaceFromStage(stageDir, programDir, asideDir, failedPath)) {
        outcome = InstallOutcome::kReplaceFailed;
    }
    RemoveTree(WithoutTrailingSlash(stageDir));
    if (outcome == InstallOutcome::kInstalled) {
        // The old files of a program that still runs (the updater itself)
        // cannot be deleted yet and stay for a later run.
        RemoveTree(WithoutTrailingSlash(asideDir));
    } else {
        // After a failure the moved-aside folder is empty unless a file could
        // not be moved back; such a file is the only copy left and stays.
        RemoveEmptyFolders(WithoutTrailingSlash(asideDir));
    }
    ::RemoveDirectoryW(WithoutTrailingSlash(workDir));
    return outcome;
}
