#pragma once
// A lock that our programs share across processes over one place of the
// disk: a named mutex whose name comes from the kind of lock and the place's
// full path, so that letter case and short (8.3) names do not matter. Its
// owner is a thread; a thread that holds it may take it again (each take is
// given back on its own). A holder that was killed gives it up, and the next
// taker holds it then: a dead process never blocks the others.

#include <windows.h>

#include "framework/CString.h"

class FolderLock {
public:
    // kind: a short name without backslashes ("VelpatchInstall"). path: a
    // folder or a file; one that does not exist yet is named by the longest
    // part of it that does, as the file system spells it, and the rest as given.
    FolderLock(const wchar_t* kind, const CString& path);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock, waiting up to waitMs; true when this object holds it.
    bool Acquire(DWORD waitMs = 0);
    bool IsHeld() const { return m_held; }
    void Release();

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};

// The mutex's name for a kind and a path ("Local\<kind>.<64-bit hash>").
CString FolderLockName(const wchar_t* kind, const CString& path);
