#include "player/ShortcutNames.h"

#include "shell/common/InputRules.h"
#include "shell/common/Md5.h"
#include "shell/common/Shortcut.h"

namespace {

constexpr int kMaxIconNameLength = 100;

CString WithoutTrailingDotsAndBlanks(CString text) {
    while (EndsInDotOrBlank(text)) text = text.Left(text.GetLength() - 1);
    return text;
}

}  // namespace

CString IconFileName(const CString& iconUrl) {
    const int slash = iconUrl.ReverseFind(L'/');
    const CString name = slash >= 0 ? iconUrl.Mid(slash + 1) : iconUrl;
    if (IsPlainFileName(name) && name.GetLength() <= kMaxIconNameLength && name.Find(L"..") < 0) return name;
    CMd5A md5;
    return md5.GetMD5(iconUrl) + L".ico";
}

CString ShortcutFileName(const CString& gameName, const CString& serverName, int folderLength) {
    // Half a surrogate pair is no character a file name may hold: it goes like a refused one.
    const CString joined = ReplaceLoneSurrogates(gameName + L"-" + serverName, L'_');
    CString stem;
    for (const wchar_t c : joined.str()) stem += IsRefusedInFileName(c) ? L'_' : c;
    // Folder, backslash, stem and ".lnk" within MAX_PATH with its terminating zero.
    const int room = MAX_PATH - 1 - folderLength - 1 - kLinkExtensionLength;
    if (room <= 0) return CString();
    stem = WithoutTrailingDotsAndBlanks(CutAtCodePoint(stem, room));
    if (stem.IsEmpty()) return CString();
    // A device name, or a name that starts like a step up, takes a "_" in front.
    if (IsDeviceName(stem) || stem.Left(2) == L"..") {
        stem = WithoutTrailingDotsAndBlanks(CutAtCodePoint(L"_" + stem, room));
    }
    return stem + kLinkExtension;
}

bool IsShortcutId(const CString& id) {
    if (id.IsEmpty()) return false;
    for (int i = 0; i < id.GetLength(); ++i) {
        const wchar_t c = id[i];
        const bool allowed = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                             (c >= L'0' && c <= L'9') || c == L'-' || c == L'_';
        if (!allowed) return false;
    }
    return true;
}

CString ShortcutArguments(const CString& gameId, const CString& serverId) {
    return L"app ss." + gameId + L"." + serverId;
}
