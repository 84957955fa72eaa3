#pragma once
// The one WinINet URL cache of the tests' Wine prefix is shared by every
// test program. Tests that read back what they put in it, and tests that
// empty it (the repair box's), hold this lock across programs, so that one
// never sees the other's half. The repair tests also guard the machine-wide
// registry entry they write with it.

#include <windows.h>

class UrlCacheLock {
public:
    UrlCacheLock() : m_mutex(::CreateMutexW(nullptr, FALSE, L"VelTestsUrlCache")) {
        // An owner that died still hands the lock on (WAIT_ABANDONED).
        if (m_mutex) m_held = ::WaitForSingleObject(m_mutex, 120000) != WAIT_TIMEOUT;
    }
    ~UrlCacheLock() {
        if (m_held) ::ReleaseMutex(m_mutex);
        if (m_mutex) ::CloseHandle(m_mutex);
    }
    UrlCacheLock(const UrlCacheLock&) = delete;
    UrlCacheLock& operator=(const UrlCacheLock&) = delete;

    bool Held() const { return m_held; }

private:
    HANDLE m_mutex;
    bool m_held = false;
};
