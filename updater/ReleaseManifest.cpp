/*
 * Reads the release manifest as an INI file and checks what it names: the link must yield a usable
 * archive name, and digests must match.
 */
#include "updater/ReleaseManifest.h"

#include <windows.h>

#include "shell/common/FileUtils.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/UpdaterWork.h"

namespace {

constexpr int kValueLength = 260;

CString ReadUpdateKey(const CString& file, const wchar_t* key) {
    // A longer value is cut to 259 characters plus the terminator.
    wchar_t buffer[kValueLength] = {};
    ::GetPrivateProfileStringW(L"update", key, L"", buffer, kValueLength, file);
    return CString(buffer).Trim();
}

}  // namespace

CString GetManifestUrl(const CString& updateHostBase) {
    return updateHostBase + L"/brvqtd/start.ini";
}

ReleaseManifest ReadReleaseManifest(const CString& manifestFile) {
    ReleaseManifest manifest;
    if (manifestFile.IsEmpty()) return manifest;
    manifest.version = ReadUpdateKey(manifestFile, L"ver");
    manifest.link = ReadUpdateKey(manifestFile, L"link");
    manifest.md5 = ReadUpdateKey(manifestFile, L"Md5");
    return manifest;
}

CString ArchiveNameFromLink(const CString& link) {
    // The scheme has to stand at the very start; finding it further along in the text is not
    // enough.
    if (link.Find(L"http://") != 0 && link.Find(L"https://") != 0) return CString();
    CString name = GetUrlFileName(link);
    // Names that IsSystemBinName recognises are refused as well.
    return IsPlainFileName(name) && !IsSystemBinName(name) ? name : CString();
}

bool SameDigest(const CString& a, const CString& b) {
    CString left(a), right(b);
    left.Trim();
    right.Trim();
    // Two empty digests do not match, so a missing one cannot pass as verified.
    return !left.IsEmpty() && left.CompareNoCase(right) == 0;
}
