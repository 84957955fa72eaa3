/*
 * Hashes a file in blocks, so its size does not decide the memory used, and lets the result decide
 * whether a download is moved or deleted.
 */
#include "shell/common/FileDigest.h"

#include <windows.h>

#include <vector>

#include "framework/Handles.h"
#include "shell/common/Md5Context.h"
#include "shell/common/ReleaseManifest.h"

namespace {
constexpr DWORD kReadSize = 256 * 1024;
}  // namespace

CString GetFileMd5(const wchar_t* path) {
    UniqueHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return CString();
    Md5Context context;
    std::vector<BYTE> buffer(kReadSize);
    for (;;) {
        DWORD got = 0;
        // A failed read gives no digest at all, since one over part of the bytes would look valid.
        if (!::ReadFile(file.Get(), buffer.data(), kReadSize, &got, nullptr)) return CString();
        if (got == 0) break;
        context.Update(buffer.data(), got);
    }
    uint8_t digest[Md5Context::kDigestSize] = {};
    context.Final(digest);
    std::string hex = Md5ToHex(digest);
    return CString(std::wstring(hex.begin(), hex.end()));
}

bool MoveVerifiedDownload(const CString& download, const CString& target, const CString& md5) {
    // The digest is taken first, and its file handle is closed again by the time the move needs
    // the file.
    if (SameDigest(GetFileMd5(download), md5) &&
        ::MoveFileExW(download, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    ::DeleteFileW(download);
    return false;
}
