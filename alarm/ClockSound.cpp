/*
 * Writes the embedded MP3 to disk and plays it by sending MCI command strings through a callback.
 * Play opens the file under the object's alias, and Close, which the destructor also calls, ends
 * it through the same alias.
 */
#include "alarm/ClockSound.h"

#include <utility>

bool ExtractClockSound(const wchar_t* path, HMODULE module) {
    HRSRC found = ::FindResourceW(module, L"clock.mp3", L"MP3");
    if (!found) return false;
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    DWORD size = ::SizeofResource(module, found);
    if (!data || size == 0) return false;
    // The share mode of 0 makes this fail while another handle to the file is open.
    HANDLE file =
        ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = ::WriteFile(file, data, size, &written, nullptr) && written == size;
    ::CloseHandle(file);
    return ok;
}

CString MciOpenCommand(const CString& path, const CString& alias) {
    return L"open \"" + path + L"\"  alias " + alias;
}

CClockSound::CClockSound(SendMci sendMci, CString alias)
    : m_sendMci(std::move(sendMci)), m_alias(std::move(alias)) {}

CClockSound::~CClockSound() {
    Close();
}

// tempFolder must end with a separator, because the file name is appended directly.
void CClockSound::Play(const CString& tempFolder) {
    if (tempFolder.IsEmpty() || !m_sendMci) return;
    CString path = tempFolder + L"playmp3_clock.mp3";
    // A file an earlier sound still holds cannot be rewritten; it is the
    // same chime, so it is played as it is.
    ExtractClockSound(path);
    m_sendMci(MciOpenCommand(path, m_alias));
    m_sendMci(L"play " + m_alias);
    // Set whatever became of the commands, since SendMci returns no result.
    m_open = true;
}

void CClockSound::Close() {
    if (!m_open) return;
    m_open = false;
    m_sendMci(L"close " + m_alias);
}
