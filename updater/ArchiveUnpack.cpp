// Unpacking a release archive into the staging folder.
//
// Stop-gap until the shared zip layer is in the tree: a direct walk over
// minizip with the same rules (names decoded from UTF-8, nothing written
// outside the folder, stop at the first entry that cannot be written).

#include <windows.h>

#include <string>
#include <vector>

#include "framework/Handles.h"
#include "updater/InstallTransaction.h"

extern "C" {
#include "unzip.h"
// After unzip.h, whose types it uses.
#include "iowin32.h"
}

namespace {

struct UnzipTraits {
    using Handle = unzFile;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { unzClose(h); }
};

// The entry's path below the folder with backslashes; empty when it would
// leave the folder.
CString SafeEntryName(const char* utf8) {
    int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (length <= 1) return CString();
    std::wstring name(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &name[0], length);
    name.resize(static_cast<size_t>(length - 1));
    for (auto& ch : name) {
        if (ch == L'/') ch = L'\\';
    }
    if (name.empty() || name[0] == L'\\' || name.find(L':') != std::wstring::npos) return CString();
    std::wstring wrapped = L"\\" + name + L"\\";
    if (wrapped.find(L"\\..\\") != std::wstring::npos) return CString();
    return CString(name);
}

bool WriteEntry(unzFile archive, const CString& target) {
    UniqueHandle file(
        ::CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    if (unzOpenCurrentFile(archive) != UNZ_OK) return false;
    std::vector<char> buffer(16384);
    bool ok = true;
    for (;;) {
        int got = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        DWORD put = 0;
        if (!::WriteFile(file.Get(), buffer.data(), static_cast<DWORD>(got), &put, nullptr) ||
            put != static_cast<DWORD>(got)) {
            ok = false;
            break;
        }
    }
    if (unzCloseCurrentFile(archive) != UNZ_OK) ok = false;
    return ok;
}

void MakeFoldersOf(const CString& folder, const CString& relative) {
    for (int slash = relative.Find(L'\\'); slash >= 0; slash = relative.Find(L'\\', slash + 1)) {
        ::CreateDirectoryW(folder + relative.Left(slash), nullptr);
    }
}

}  // namespace

bool UnpackArchive(const CString& archive, const CString& folder, const UnpackProgress& progress) {
    zlib_filefunc64_def io;
    fill_win32_filefunc64W(&io);
    UniqueResource<UnzipTraits> zip(unzOpen2_64(archive.GetString(), &io));
    if (!zip) return false;
    unz_global_info64 global = {};
    if (unzGetGlobalInfo64(zip.Get(), &global) != UNZ_OK) return false;
    int total = static_cast<int>(global.number_entry);
    int done = 0;
    for (int status = unzGoToFirstFile(zip.Get()); status == UNZ_OK; status = unzGoToNextFile(zip.Get())) {
        char rawName[1024] = {};
        unz_file_info64 info = {};
        if (unzGetCurrentFileInfo64(zip.Get(), &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            return false;
        }
        CString name = SafeEntryName(rawName);
        if (name.IsEmpty()) return false;
        bool isFolder = name[name.GetLength() - 1] == L'\\';
        MakeFoldersOf(folder, name);
        if (!isFolder && !WriteEntry(zip.Get(), folder + name)) return false;
        ++done;
        if (progress) progress(done, total);
    }
    return done == total;
}
