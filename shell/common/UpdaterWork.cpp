#include "shell/common/UpdaterWork.h"

#include "shell/common/FileUtils.h"
#include "shell/common/ProgramFolder.h"

#include <cwchar>
#include <string>
#include <vector>

const char kJournalCommitLine[] = "commit";

namespace {

const wchar_t kWorkFolderName[] = L"VelpatchWork";
const wchar_t kUpdaterLockKind[] = L"VelpatchInstall";

// A name as the file system keeps it: trailing dots and blanks dropped.
std::wstring WithoutTrailingDotsAndBlanks(const wchar_t* name, size_t length) {
    std::wstring trimmed(name, length);
    while (!trimmed.empty() && (trimmed.back() == L'.' || trimmed.back() == L' ')) trimmed.pop_back();
    return trimmed;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// Every name of the user's files in bin.
std::vector<std::wstring> SystemBinNames() {
    std::vector<std::wstring> names = {kConfigIniName, kLogFileName, kWorkFolderName};
    for (const wchar_t* kept : {L"", kClockBackupSuffix, kClockSecondBackupSuffix}) {
        const std::wstring file = std::wstring(kClockIniName) + kept;
        names.push_back(file);
        names.push_back(file + kClockScratchSuffix);
    }
    return names;
}

}  // namespace

CString GetUpdaterWorkDir(const CString& programDir) {
    return BinFilePath(programDir, kWorkFolderName) + L"\\";
}

CString GetInstallJournalPath(const CString& programDir) {
    return GetUpdaterWorkDir(programDir) + L"journal.txt";
}

JournalState ReadInstallJournalState(const CString& programDir) {
    CString path = GetInstallJournalPath(programDir);
    if (::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return JournalState::kNone;
    // Read with every sharing: the updater deletes the journal as its last
    // step, and a client or a test that looks at it meanwhile must not make
    // that delete fail and leave a finished installation looking cut short.
    // A journal there but not readable (its delete pending) still counts.
    std::string text;
    ReadWholeFileShared(path, text);
    // Only whole lines count: a line cut short by a kill was never acted on.
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        if (text.compare(start, end - start, kJournalCommitLine) == 0) return JournalState::kCommitted;
    }
    return JournalState::kUncommitted;
}

UpdaterLock::UpdaterLock(const CString& programDir) : FolderLock(kUpdaterLockKind, programDir) {}

bool IsUpdaterAtWork(const CString& programDir) {
    UpdaterLock probe(programDir);
    if (!probe.Acquire(0)) return true;
    probe.Release();
    return false;
}

bool InstallNeedsRecovery(const CString& programDir) {
    return ReadInstallJournalState(programDir) != JournalState::kNone && !IsUpdaterAtWork(programDir);
}

bool IsSystemBinName(const wchar_t* name) {
    if (!name) return false;
    static const std::vector<std::wstring> own = SystemBinNames();
    const std::wstring trimmed = WithoutTrailingDotsAndBlanks(name, wcslen(name));
    for (const std::wstring& ownName : own) {
        if (SameName(trimmed, ownName)) return true;
    }
    return false;
}

bool IsSystemBinPath(const wchar_t* relativePath) {
    if (!relativePath) return false;
    // The first two parts: "bin" and the name in it.
    const wchar_t* part = relativePath;
    while (*part == L'\\' || *part == L'/') ++part;
    const size_t firstLength = wcscspn(part, L"\\/");
    if (!SameName(WithoutTrailingDotsAndBlanks(part, firstLength), kBinFolder)) return false;
    part += firstLength;
    while (*part == L'\\' || *part == L'/') ++part;
    const size_t secondLength = wcscspn(part, L"\\/");
    return secondLength > 0 && IsSystemBinName(WithoutTrailingDotsAndBlanks(part, secondLength).c_str());
}
