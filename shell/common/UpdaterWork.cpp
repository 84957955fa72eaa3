#include "shell/common/UpdaterWork.h"

#include "shell/common/FileUtils.h"
#include "shell/common/ProgramFolder.h"

#include <cwctype>
#include <string>

const char kJournalCommitLine[] = "commit";

namespace {

const wchar_t kWorkFolderName[] = L"VelpatchWork";
const wchar_t* const kSystemBinNames[] = {kConfigIniName, kClockIniName, kLogFileName, kWorkFolderName};

// The folder as the file system names it, upper case, without a trailing
// backslash: one text per folder however it is spelt.
std::wstring FolderIdentity(const CString& programDir) {
    CString folder(programDir);
    while (folder.GetLength() > 3 && folder[folder.GetLength() - 1] == L'\\')
        folder = folder.Left(folder.GetLength() - 1);
    wchar_t full[MAX_PATH * 2] = {};
    DWORD length = ::GetFullPathNameW(folder, MAX_PATH * 2, full, nullptr);
    std::wstring path =
        (length > 0 && length < MAX_PATH * 2) ? std::wstring(full, length) : std::wstring(folder);
    wchar_t longPath[MAX_PATH * 2] = {};
    length = ::GetLongPathNameW(path.c_str(), longPath, MAX_PATH * 2);
    if (length > 0 && length < MAX_PATH * 2) path.assign(longPath, length);
    ::CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    return path;
}

// Mutex names cannot hold backslashes: the folder goes in as a 64-bit hash.
CString LockName(const CString& programDir) {
    unsigned long long hash = 14695981039346656037ull;
    for (wchar_t ch : FolderIdentity(programDir)) {
        hash ^= static_cast<unsigned long long>(ch);
        hash *= 1099511628211ull;
    }
    CString name;
    name.Format(L"Local\\VelpatchInstall.%016llx", hash);
    return name;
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

UpdaterLock::UpdaterLock(const CString& programDir) {
    m_mutex = ::CreateMutexW(nullptr, FALSE, LockName(programDir));
}

UpdaterLock::~UpdaterLock() {
    Release();
    if (m_mutex) ::CloseHandle(m_mutex);
}

bool UpdaterLock::Acquire(DWORD waitMs) {
    if (m_held) return true;
    if (!m_mutex) return false;
    // An abandoned lock is a killed updater's: it is ours now, and so is
    // the repair of what it left.
    DWORD result = ::WaitForSingleObject(m_mutex, waitMs);
    m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    return m_held;
}

void UpdaterLock::Release() {
    if (m_held) ::ReleaseMutex(m_mutex);
    m_held = false;
}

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
    std::wstring trimmed(name);
    while (!trimmed.empty() && (trimmed.back() == L'.' || trimmed.back() == L' ')) trimmed.pop_back();
    for (const wchar_t* own : kSystemBinNames) {
        if (::CompareStringOrdinal(trimmed.c_str(), -1, own, -1, TRUE) == CSTR_EQUAL) return true;
    }
    return false;
}
