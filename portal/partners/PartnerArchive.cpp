/*
 * Decides whether a partner archive may be stored and unpacked in the program folder. The name and
 * digest checks work on text alone; the archive walk opens the file and puts each entry's resolved
 * relative path through the entry check. The first entry that is unreadable, unresolvable or
 * refused turns down the whole archive, and nothing is written here.
 */
#include "portal/partners/PartnerArchive.h"

#include <cwchar>

#include "shell/common/InputRules.h"
#include "shell/common/ProgramFolder.h"
#include "shell/zip/ZipEntryName.h"
#include "shell/zip/ZipReader.h"

namespace {

const wchar_t* const kOwnPrograms[] = {kClientProgram, kPlayerProgram, kUpdaterProgram, kAlarmProgram};
const wchar_t* const kOwnFolders[] = {kBinFolder, L"skins"};

}  // namespace

bool IsOwnProgramName(const CString& fileName) {
    for (const wchar_t* program : kOwnPrograms) {
        if (fileName.CompareNoCase(program) == 0) return true;
    }
    return false;
}

bool IsAcceptableArchiveName(const CString& fileName) {
    const int length = fileName.GetLength();
    // A bare ".zip" has 4 characters and fails; "a.zip" with 5 is the shortest name that passes.
    if (length <= 4 || length >= 100 || !IsPlainFileName(fileName)) return false;
    // A "%" starts an escape in the address: the file stored would not be
    // named as the one the host serves.
    if (fileName.Find(L'%') >= 0) return false;
    if (CString(fileName.Right(4)).MakeLower() != L".zip") return false;
    // ".zip" already rules out the programs; the folders' names cannot end so.
    return !IsOwnProgramName(fileName);
}

bool IsAcceptablePartnerEntry(const CString& relativePath) {
    CString path = relativePath;
    // With one kind of separator and no leading ones, "/skins/a.png" is compared as "skins\a.png".
    path.Replace(L"/", L"\\");
    while (!path.IsEmpty() && path[0] == L'\\') path = path.Mid(1);
    if (IsOwnProgramName(path)) return false;
    for (const wchar_t* folder : kOwnFolders) {
        const int length = static_cast<int>(std::wcslen(folder));
        if (path.GetLength() < length || CString(path.Left(length)).CompareNoCase(folder) != 0) continue;
        // The prefix alone is not enough: "skins\a.png" has a backslash at index 5 and is refused,
        // "skins2\a.png" has "2" there and passes. The length test comes first, so a path that is
        // just "skins" is refused without reading past its end.
        if (path.GetLength() == length || path[length] == L'\\') return false;
    }
    return true;
}

bool IsMd5Text(const CString& text) {
    if (text.GetLength() != 32) return false;
    for (int i = 0; i < 32; ++i) {
        if (HexDigitValue(text[i]) < 0) return false;
    }
    return true;
}

bool SameMd5(const CString& a, const CString& b) {
    // Both texts must be digests first, so two empty ones never count as a match.
    return IsMd5Text(a) && IsMd5Text(b) && SameHexText(a, b);
}

bool ArchiveStaysOffOwnFiles(const CString& folder, const CString& archivePath) {
    ZipReaderHandle* handle = OpenZipReader(archivePath);
    if (!handle) return false;
    bool acceptable = true;
    stZipEntry entry{};
    // Index -1 asks about the archive as a whole; entry.index then holds the number of entries.
    // With none, the loop is skipped and the archive passes.
    if (GetZipEntry(entry, handle, -1) != kZipOk) acceptable = false;
    const int count = acceptable ? entry.index : 0;
    for (int i = 0; i < count && acceptable; ++i) {
        if (GetZipEntry(entry, handle, i) != kZipOk) {
            acceptable = false;
            break;
        }
        CString fullPath, relativePath, basePath;
        acceptable = ResolveZipTargetPath(folder, entry.name, fullPath, relativePath, basePath) &&
                     IsAcceptablePartnerEntry(relativePath);
    }
    CloseZipReader(handle);
    return acceptable;
}
