/*
 * Wraps Windows calls for paths, version data, files, the URL cache, folders and text. Most
 * helpers report failure through their result, as empty text or false, and several ask the system
 * for a size before fetching the data. No state is kept between calls.
 */
#include "shell/common/FileUtils.h"

#include <objbase.h>
#include <shlobj.h>
#include <wininet.h>

#include <vector>

#include "framework/Handles.h"

void GetModuleDir(CString& dir) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString full(path);
    int slash = full.ReverseFind(L'\\');
    // The cut is one past the slash, so "C:\Games\app.exe" gives "C:\Games\".
    dir = slash < 0 ? CString() : full.Left(slash + 1);
}

CString GetModuleDir() {
    CString dir;
    GetModuleDir(dir);
    return dir;
}

void GetModulePath(CString& path) {
    wchar_t buffer[256] = {};
    ::GetModuleFileNameW(nullptr, buffer, 256);
    path = buffer;
}

CString GetFileVersionString(const wchar_t* filePath, const wchar_t* valueName) {
    DWORD handle = 0;
    DWORD size = ::GetFileVersionInfoSizeW(filePath, &handle);
    if (size == 0) return CString();
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(filePath, 0, size, data.data())) return CString();

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    // The value is stored per language and code page, so the file's own list of pairs is read
    // first; only its first pair is used.
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                          &length) ||
        length < sizeof(Translation)) {
        return CString();
    }
    CString query;
    // Language 0x0409 with code page 0x04b0 asks for "\StringFileInfo\040904b0\FileVersion" when
    // valueName is "FileVersion".
    query.Format(L"\\StringFileInfo\\%04x%04x\\%s", translations[0].language, translations[0].codePage,
                 valueName);
    wchar_t* value = nullptr;
    if (!::VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&value), &length) || !value) {
        return CString();
    }
    // The value points into data, so it is copied before that buffer goes. "1.2 (beta)" becomes
    // "1.2 " with its blank kept.
    CString result(value);
    int paren = result.Find(L"(");
    if (paren >= 0) result = result.Left(paren);
    return result;
}

bool FileExists(const wchar_t* path) { return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool ReadWholeFileShared(const wchar_t* path, std::string& bytes) {
    bytes.clear();
    DWORD error = ERROR_SUCCESS;
    {
        UniqueHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        char buffer[65536];
        DWORD got = 0;
        bool ok = true;
        // A successful read of zero bytes is the end of the file; a failed read also stops the
        // loop, and ok tells the two apart. After a failure bytes still holds what was read before
        // it.
        while ((ok = ::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
            bytes.append(buffer, got);
        if (ok) return true;
        error = ::GetLastError();
    }
    // Closing the handle must not hide why the read failed.
    ::SetLastError(error);
    return false;
}

CString GetUrlCacheFile(const wchar_t* url) {
    DWORD size = 0;
    ::GetUrlCacheEntryInfoW(url, nullptr, &size);
    // The first call has no buffer and is expected to fail with this error, leaving the needed
    // size in size. Another error means there is no entry to fetch.
    if (size == 0 || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return CString();
    std::vector<BYTE> buffer(size);
    // The entry's strings lie in the same buffer behind the structure, so the file name is copied
    // out on return.
    auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    if (!::GetUrlCacheEntryInfoW(url, info, &size) || !info->lpszLocalFileName) return CString();
    return CString(info->lpszLocalFileName);
}

void StripToUrlFileName(CString& url) {
    int slash = url.ReverseFind(L'/');
    // Text without a slash stays whole, and a query stays on the name: "a/b.png?v=2" gives
    // "b.png?v=2".
    if (slash >= 0) url = url.Mid(slash + 1);
}

CString GetUrlFileName(const wchar_t* url) {
    CString name(url);
    StripToUrlFileName(name);
    return name;
}

bool Is64BitWindows() {
    using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
    // The native call is needed because GetSystemInfo describes the emulated x86 machine to a
    // 32-bit program on 64-bit Windows. It is looked up at run time, and without it the answer is
    // false.
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto getNativeSystemInfo =
        kernel ? reinterpret_cast<GetNativeSystemInfoFn>(
                     reinterpret_cast<void*>(::GetProcAddress(kernel, "GetNativeSystemInfo")))
               : nullptr;
    if (!getNativeSystemInfo) return false;
    SYSTEM_INFO info = {};
    getNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

bool GetSpecialFolder(int csidl, CString& folder) {
    LPITEMIDLIST items = nullptr;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, csidl, &items)) || !items) return false;
    wchar_t path[MAX_PATH] = {};
    // The result is kept in ok so that the shell's item list is freed on success and failure
    // alike.
    BOOL ok = ::SHGetPathFromIDListW(items, path);
    ::CoTaskMemFree(items);
    if (ok) folder = path;
    return ok != FALSE;
}

// Searches depth first and stops at the first match. The pattern in spec filters only the top
// folder; each folder below is searched with "*.*". A folder that cannot be listed counts as
// holding no match.
int FindFileInTree(const wchar_t* spec, const wchar_t* target) {
    CString search(spec);
    int slash = search.ReverseFind(L'\\');
    CString folder = slash < 0 ? CString() : search.Left(slash);
    WIN32_FIND_DATAW found = {};
    UniqueFindHandle find(::FindFirstFileW(search, &found));
    if (!find) return 1;
    do {
        CString name(found.cFileName);
        if (name == L"." || name == L"..") continue;
        CString fullPath = folder + L"\\" + name;
        // Links and junctions are not entered, since one that points back to a parent would make
        // the recursion endless. Their own path is still compared below.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            if (FindFileInTree(fullPath + L"\\*.*", target) == 0) return 0;
        }
        if (fullPath == target) return 0;
    } while (::FindNextFileW(find.Get(), &found));
    return 1;
}

int NewGuidString(CString& guid) {
    GUID id = {};
    while (FAILED(::CoCreateGuid(&id))) {
    }
    // The widths add up to 8 + 4 + 4 + 8 * 2 = 32 digits, zero-padded so that the length never
    // varies.
    guid.Format(L"%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(id.Data1), id.Data2,
                id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
                id.Data4[6], id.Data4[7]);
    return 1;
}

std::string WideToNarrow(const wchar_t* text, bool* usedDefault, char defaultChar) {
    // Cleared first, so that every early return leaves it false.
    if (usedDefault) *usedDefault = false;
    if (!text || !*text) return std::string();
    char fallback[2] = {defaultChar, '\0'};
    BOOL used = FALSE;
    int length = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, fallback, &used);
    // The length counts the terminator, because the input length was given as -1: 0 is a failure
    // and 1 is empty text.
    if (length <= 1) return std::string();
    std::string result(static_cast<size_t>(length), '\0');
    if (!::WideCharToMultiByte(CP_ACP, 0, text, -1, &result[0], length, fallback, &used)) return std::string();
    // Drops the terminator from the string's size: "abc" was converted with length 4 and ends with
    // size 3.
    result.resize(static_cast<size_t>(length - 1));
    if (usedDefault) *usedDefault = used != FALSE;
    return result;
}

std::string WideToNarrowDefault(const wchar_t* text) { return WideToNarrow(text, nullptr, '_'); }
