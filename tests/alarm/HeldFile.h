#pragma once
// Another program's handle on a file, as an editor or a sync tool holds it
// open, with the access and the sharing it chose.

#include <windows.h>

class HeldFile {
public:
    HeldFile(const wchar_t* path, DWORD access, DWORD share)
        : m_handle(
              ::CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool IsHeld() const { return m_handle != INVALID_HANDLE_VALUE; }
    void Release() {
        if (IsHeld()) ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};
