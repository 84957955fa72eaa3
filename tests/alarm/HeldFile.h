#pragma once
// Another program's handle on a file, as an editor or a sync tool holds it
// open, with the access and the sharing it chose.

#include <windows.h>

#include <string>

class HeldFile {
public:
    HeldFile(const wchar_t* path, DWORD access, DWORD share)
        : m_handle(
              ::CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool IsHeld() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return m_handle; }
    // A writer's steps through its handle: the file cut to nothing, then
    // bytes added where the last write ended.
    bool Cut() {
        return ::SetFilePointer(m_handle, 0, nullptr, FILE_BEGIN) == 0 && ::SetEndOfFile(m_handle);
    }
    bool Write(const std::string& bytes) {
        DWORD written = 0;
        return ::WriteFile(m_handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }
    void Release() {
        if (IsHeld()) ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};
