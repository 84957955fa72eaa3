#include "player/ShortcutNames.h"

#include "shell/common/Md5.h"

namespace {

constexpr int kMaxIconNameLength = 100;
const wchar_t kLinkExtension[] = L".lnk";
constexpr int kLinkExtensionLength = 4;

bool IsRefusedInName(wchar_t c) {
    return c < 0x20 || c == 0x7F || wcschr(L"\\/:*?\"<>|", c) != nullptr;
}

bool IsDotOrBlank(wchar_t c) {
    return c == L'.' || c == L' ';
}

CString WithoutTrailingDotsAndBlanks(CString text) {
    int end = text.GetLength();
    while (end > 0 && IsDotOrBlank(text[end - 1])) --end;
    return text.Left(end);
}

bool IsAsciiDigit(wchar_t c) {
    return c >= L'1' && c <= L'9';
}

}  // namespace

bool IsDeviceName(const CString& name) {
    const int dot = name.Find(L'.');
    CString stem = dot >= 0 ? name.Left(dot) : name;
    stem.TrimRight();
    stem.MakeUpper();
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (stem == device) return true;
    }
    return stem.GetLength() == 4 && (stem.Left(3) == L"COM" || stem.Left(3) == L"LPT") &&
           IsAsciiDigit(stem[3]);
}

CString IconFileName(const CString& iconUrl) {
    const int slash = iconUrl.ReverseFind(L'/');
    const CString name = slash >= 0 ? iconUrl.Mid(slash + 1) : iconUrl;
    bool plain = !name.IsEmpty() && name.GetLength() <= kMaxIconNameLength && name.Find(L"..") < 0 &&
                 !IsDeviceName(name) && !IsDotOrBlank(name[name.GetLength() - 1]);
    for (int i = 0; plain && i < name.GetLength(); ++i) plain = !IsRefusedInName(name[i]);
    if (plain) return name;
    CMd5A md5;
    return md5.GetMD5(iconUrl) + L".ico";
}

CString ShortcutFileName(const CString& gameName, const CString& serverName, int folderLength) {
    const CString joined = gameName + L"-" + serverName;
    CString stem;
    for (const wchar_t c : joined.str()) stem += IsRefusedInName(c) ? L'_' : c;
    // Folder, backslash, stem and ".lnk" within MAX_PATH with its terminating zero.
    const int room = MAX_PATH - 1 - folderLength - 1 - kLinkExtensionLength;
    if (room <= 0) return CString();
    if (stem.GetLength() > room) {
        int cut = room;
        // Never half of a surrogate pair.
        if (IS_HIGH_SURROGATE(stem[cut - 1])) --cut;
        stem = stem.Left(cut);
    }
    stem = WithoutTrailingDotsAndBlanks(stem);
    if (stem.IsEmpty()) return CString();
    if (IsDeviceName(stem)) {
        stem = L"_" + stem;
        if (stem.GetLength() > room) stem = WithoutTrailingDotsAndBlanks(stem.Left(room));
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
