#include "shell/net/PendingFile.h"

#include <algorithm>
#include <atomic>
#include <cwchar>

namespace {

bool SetDeleteMark(HANDLE file, bool marked) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = marked ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)) !=
           FALSE;
}

}  // namespace

bool PendingFile::Open(const CString& path, DWORD creation) {
    m_file.Reset();
    m_path = path;
    // Nobody else opens it while it is written: no reader meets half a body.
    m_file.Reset(
        ::CreateFileW(path, GENERIC_WRITE | DELETE, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_file) {
        const DWORD error = ::GetLastError();
        // What a create call left of it (an entry's file is made empty
        // before it is ours to open) goes too.
        if (creation != CREATE_NEW && creation != OPEN_EXISTING) ::DeleteFileW(path);
        m_path.Empty();
        ::SetLastError(error);
        return false;
    }
    if (!SetDeleteMark(m_file.Get(), true)) {
        m_file.Reset();
        ::DeleteFileW(path);
        m_path.Empty();
        return false;
    }
    return true;
}

bool PendingFile::CreateIn(const CString& folder) {
    static std::atomic<unsigned> next{static_cast<unsigned>(::GetTickCount64()) ^
                                      (::GetCurrentProcessId() * 2654435761u)};
    CString base = folder;
    if (!base.IsEmpty() && base.Right(1) != L"\\" && base.Right(1) != L"/") base += L"\\";
    int denied = 0;
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        wchar_t name[16] = {};
        std::swprintf(name, 16, L"vel%04X.tmp", (next++) & 0xFFFFu);
        if (Open(base + name, CREATE_NEW)) return true;
        // Only a name that is taken is worth another try: one whose file is
        // still being deleted reads as denied, and so does a folder that
        // takes no new file.
        const DWORD error = ::GetLastError();
        if (error == ERROR_ACCESS_DENIED && ++denied < 16) continue;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

bool PendingFile::Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD count = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(m_file.Get(), bytes.data() + done, count, &written, nullptr) || written != count) {
            return false;
        }
        done += written;
    }
    return true;
}

bool PendingFile::Keep() {
    if (!m_file) return false;
    const bool kept = SetDeleteMark(m_file.Get(), false);
    m_file.Reset();
    return kept;
}

void PendingFile::Discard() {
    m_file.Reset();
    m_path.Empty();
}
