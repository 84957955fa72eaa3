#include "shell/zip/ZipFolders.h"

#include <windows.h>

#include "framework/CString.h"

namespace {

bool IsSeparator(wchar_t ch) {
    return ch == L'\\' || ch == L'/';
}

bool PathExists(const CString& path) {
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void EnsureFolderChain(const wchar_t* base, const wchar_t* path) {
    CString baseFolder(base);
    if (!baseFolder.IsEmpty() && !PathExists(baseFolder)) ::CreateDirectoryW(baseFolder, nullptr);
    CString relative(path);
    // A trailing separator names the same folder as the text before it.
    while (!relative.IsEmpty() && IsSeparator(relative[relative.GetLength() - 1])) {
        relative = relative.Left(relative.GetLength() - 1);
    }
    if (relative.IsEmpty()) return;
    // Parents first: walk the separators from the left.
    for (int i = 1; i <= relative.GetLength(); ++i) {
        if (i < relative.GetLength() && !IsSeparator(relative[i])) continue;
        CString folder = baseFolder + relative.Left(i);
        if (!PathExists(folder)) ::CreateDirectoryW(folder, nullptr);
    }
}

bool FolderExists(const wchar_t* path) {
    if (!path || !*path) return false;
    DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateFolderChain(const wchar_t* path) {
    CString full(path);
    if (full.IsEmpty()) return false;
    if (!IsSeparator(full[full.GetLength() - 1])) full += L'\\';
    bool created = false;
    for (int i = 0; i < full.GetLength(); ++i) {
        if (!IsSeparator(full[i])) continue;
        // "\\server\share" and "C:\" give texts that are no folders to create;
        // their calls fail and only the deepest folder's result counts.
        created = i > 0 && ::CreateDirectoryW(full.Left(i), nullptr) != FALSE;
    }
    return created;
}
