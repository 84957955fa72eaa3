/*
 * Downloads a URL to a file in blocks through WinINet and makes temporary files for downloads to
 * land in. The status is checked before the target is opened, and the target is kept only when the
 * body was read to its end.
 */
#include "updater/UpdateDownload.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

#include "framework/Handles.h"
#include "framework/InternetHandle.h"

namespace {

// A stalled transfer must not keep the updater alive for ever.
constexpr DWORD kReceiveTimeoutMs = 30000;
constexpr DWORD kReadSize = 16 * 1024;

void SetTimeout(HINTERNET handle, DWORD option, DWORD milliseconds) {
    ::InternetSetOptionW(handle, option, &milliseconds, sizeof milliseconds);
}

}  // namespace

bool DownloadUrlToFile(const wchar_t* url, const wchar_t* path, DWORD connectTimeoutMs) {
    UniqueInternetHandle session(::InternetOpenW(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return false;
    // With 0, WinINet's own connect time-out stays in force.
    if (connectTimeoutMs) SetTimeout(session.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, connectTimeoutMs);
    UniqueInternetHandle request(::InternetOpenUrlW(session.Get(), url, nullptr, 0,
                                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                                        INTERNET_FLAG_KEEP_CONNECTION |
                                                        INTERNET_FLAG_TRANSFER_BINARY,
                                                    0));
    if (!request) return false;
    // Under Wine the receive time-out only takes effect on the request handle.
    SetTimeout(request.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, kReceiveTimeoutMs);
    // Opening the URL also succeeds for replies such as 404, whose error page would otherwise be
    // saved as the download. Returning before CreateFileW leaves an existing file at path as it
    // was.
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                          nullptr) ||
        status != HTTP_STATUS_OK) {
        return false;
    }

    // Only a read that succeeds with zero bytes sets this; a failed read or write leaves the loop
    // with it still false. The inner block closes the file first, since it is opened without
    // sharing and could not be deleted while open.
    bool complete = false;
    {
        UniqueHandle file(
            ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        std::vector<char> buffer(kReadSize);
        for (;;) {
            DWORD got = 0;
            if (!::InternetReadFile(request.Get(), buffer.data(), kReadSize, &got)) break;
            if (got == 0) {
                complete = true;
                break;
            }
            DWORD put = 0;
            // A short write, as on a full disk, counts as a failure too.
            if (!::WriteFile(file.Get(), buffer.data(), got, &put, nullptr) || put != got) break;
        }
    }
    if (!complete) ::DeleteFileW(path);
    return complete;
}

CString MakeTempDownloadFile(const CString& folder) {
    CString where = folder;
    if (where.IsEmpty()) {
        wchar_t temp[MAX_PATH] = {};
        DWORD length = ::GetTempPathW(MAX_PATH, temp);
        // A length of MAX_PATH or more is the size needed, not a path that was stored.
        if (length == 0 || length >= MAX_PATH) return CString();
        where = temp;
    }
    wchar_t file[MAX_PATH] = {};
    // With 0 as the number, Windows picks an unused name and creates the file, which reserves it.
    if (!::GetTempFileNameW(where, L"vpd", 0, file)) return CString();
    return CString(file);
}
