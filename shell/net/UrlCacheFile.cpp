// GetUrlCacheFile and FileExists of FileUtils.h, which this library needs
// before the shared FileUtils.cpp provides them. Remove this file when it
// does: the linker would otherwise see each function twice.

#include <windows.h>
#include <wininet.h>

#include <vector>

#include "shell/common/FileUtils.h"

bool FileExists(const wchar_t* path) {
    return path && ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

CString GetUrlCacheFile(const wchar_t* url) {
    if (!url || !*url) return CString();
    DWORD size = 0;
    if (::GetUrlCacheEntryInfoW(url, nullptr, &size) || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return CString();
    }
    // DWORD-aligned: the buffer holds the entry structure.
    std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD) + 1);
    auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    entry->dwStructSize = sizeof(*entry);
    size = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
    if (!::GetUrlCacheEntryInfoW(url, entry, &size) || !entry->lpszLocalFileName) return CString();
    return CString(entry->lpszLocalFileName);
}
