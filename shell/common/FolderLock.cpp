#include "shell/common/FolderLock.h"

#include <string>

namespace {

// The path as the file system names it, upper case, without a trailing
// backslash: one text per place however it is spelt.
std::wstring PathIdentity(const CString& path) {
    CString trimmed(path);
    while (trimmed.GetLength() > 3 && trimmed[trimmed.GetLength() - 1] == L'\\')
        trimmed = trimmed.Left(trimmed.GetLength() - 1);
    wchar_t full[MAX_PATH * 2] = {};
    DWORD length = ::GetFullPathNameW(trimmed, MAX_PATH * 2, full, nullptr);
    std::wstring head =
        (length > 0 && length < MAX_PATH * 2) ? std::wstring(full, length) : std::wstring(trimmed);
    // A file not made yet (the settings file before its first write) is named
    // through its folder, so that it keeps one name once it exists.
    std::wstring tail;
    for (;;) {
        wchar_t longPath[MAX_PATH * 2] = {};
        length = ::GetLongPathNameW(head.c_str(), longPath, MAX_PATH * 2);
        if (length > 0 && length < MAX_PATH * 2) {
            head.assign(longPath, length);
            break;
        }
        const size_t slash = head.rfind(L'\\');
        if (slash == std::wstring::npos || slash < 3) break;
        tail = head.substr(slash) + tail;
        head.resize(slash);
    }
    std::wstring identity = head + tail;
    if (!identity.empty()) ::CharUpperBuffW(&identity[0], static_cast<DWORD>(identity.size()));
    return identity;
}

}  // namespace

CString FolderLockName(const wchar_t* kind, const CString& path) {
    // Mutex names cannot hold backslashes: the path goes in as a 64-bit hash.
    unsigned long long hash = 14695981039346656037ull;
    for (wchar_t ch : PathIdentity(path)) {
        hash ^= static_cast<unsigned long long>(ch);
        hash *= 1099511628211ull;
    }
    CString name;
    name.Format(L"Local\\%ls.%016llx", kind, hash);
    return name;
}

FolderLock::FolderLock(const wchar_t* kind, const CString& path) {
    if (path.IsEmpty()) return;  // no place, no lock: Acquire fails
    m_mutex = ::CreateMutexW(nullptr, FALSE, FolderLockName(kind, path));
}

FolderLock::~FolderLock() {
    Release();
    if (m_mutex) ::CloseHandle(m_mutex);
}

bool FolderLock::Acquire(DWORD waitMs) {
    if (m_held) return true;
    if (!m_mutex) return false;
    // An abandoned lock is a killed holder's: it is ours now, and so is
    // whatever that holder left to put right.
    DWORD result = ::WaitForSingleObject(m_mutex, waitMs);
    m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    return m_held;
}

void FolderLock::Release() {
    if (m_held) ::ReleaseMutex(m_mutex);
    m_held = false;
}
