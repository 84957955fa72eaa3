/*
 * Builds the update host's addresses, reads the two manifest layouts into plain structs and tests
 * single values from them. The readers only trim what they find, and a missing key gives an empty
 * field. Whether a link, digest or name is usable is decided separately, when a caller passes it
 * to the functions at the end.
 */
#include "shell/common/ReleaseManifest.h"

#include <windows.h>

#include "shell/common/FileUtils.h"
#include "shell/common/InputRules.h"
#include "shell/common/UpdaterWork.h"

namespace {

// Includes the terminating zero, so a value has at most 259 characters.
constexpr int kValueLength = 260;

CString ReadKey(const CString& file, const wchar_t* section, const wchar_t* key) {
    wchar_t buffer[kValueLength] = {};
    ::GetPrivateProfileStringW(section, key, L"", buffer, kValueLength, file);
    return CString(buffer).Trim();
}

}  // namespace

CString GetManifestUrl(const CString& updateHostBase) {
    return updateHostBase + L"/brvqtd/start.ini";
}

CString GetUpdaterProgramUrl(const CString& updateHostBase) {
    return updateHostBase + L"/brvqtd/Velpatch.exe";
}

ReleaseManifest ReadReleaseManifest(const CString& manifestFile) {
    ReleaseManifest manifest;
    // With an empty file name the profile functions would read win.ini.
    if (manifestFile.IsEmpty()) return manifest;
    manifest.version = ReadKey(manifestFile, L"update", L"ver");
    manifest.link = ReadKey(manifestFile, L"update", L"link");
    manifest.md5 = ReadKey(manifestFile, L"update", L"Md5");
    return manifest;
}

ClientManifest ReadClientManifest(const CString& manifestFile) {
    ClientManifest manifest;
    if (manifestFile.IsEmpty()) return manifest;
    manifest.version = ReadKey(manifestFile, L"main", L"ver");
    manifest.updaterVersion = ReadKey(manifestFile, L"main", L"UNver");
    manifest.runValueName = ReadKey(manifestFile, L"main", L"start");
    manifest.updaterMd5 = ReadKey(manifestFile, L"main", L"Umd5");
    manifest.link = ReadKey(manifestFile, L"main", L"link");
    manifest.archiveMd5 = ReadKey(manifestFile, L"main", L"Nmd5");
    return manifest;
}

CString ArchiveNameFromLink(const CString& link) {
    // The link is tested before a name is taken from it, and the name again before it is returned;
    // a failure of either gives empty text.
    if (!IsWebUrl(link)) return CString();
    CString name = GetUrlFileName(link);
    return IsPlainFileName(name) && !IsSystemBinName(name) ? name : CString();
}

bool SameDigest(const CString& a, const CString& b) {
    CString left(a), right(b);
    left.Trim();
    right.Trim();
    return SameHexText(left, right);
}

bool IsUsableRunValueName(const CString& name) {
    if (name.IsEmpty()) return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name[i];
        // One such character refuses the whole name: 0x1f fails, a space (0x20) passes.
        if (c == L'\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}
