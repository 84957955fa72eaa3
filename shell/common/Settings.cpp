/*
 * Looks up host base URLs and keys in the "hosts" and "keys" sections of a settings file. The Read
 * functions take the file's path, and the Get functions supply the program folder's own. A host
 * value is trimmed, loses its trailing slashes and must pass IsValidHostBase, or the role's
 * built-in default replaces it. A key is checked only for being empty.
 */
#include "shell/common/Settings.h"

#include <windows.h>

#include "shell/common/FileUtils.h"
#include "shell/common/IniFile.h"
#include "shell/common/InputRules.h"
#include "shell/common/ProgramFolder.h"

namespace {

struct HostDefault {
    const wchar_t* role;
    const wchar_t* base;
};

// The portal's production hosts; bin\Config.ini may point any role elsewhere.
const HostDefault kHostDefaults[] = {
    {HostRole::kPortal, L"http://www.velgame.cn"}, {HostRole::kClient, L"http://client.velgame.cn"},
    {HostRole::kPay, L"http://pay.velgame.cn"},    {HostRole::kStats, L"http://tj.velgame.cn"},
    {HostRole::kUpdate, L"http://up.velgame.cn"},  {HostRole::kAds, L"http://ad.velgame.cn"},
    {HostRole::kForum, L"http://bbs.velgame.cn"},
    {HostRole::kFlashDownload, L"https://get.adobe.com"},
};

// Through the settings file's accessor: a read beside another program's
// write must not find the file cut and fall back to the built-in hosts.
CString ReadValue(const CString& iniPath, const wchar_t* section, const wchar_t* key) {
    return CIniFile(iniPath, section).ReadString(key, L"").Trim();
}

}  // namespace

CString GetConfigIniPath() {
    return BinFilePath(GetModuleDir(), kConfigIniName);
}

CString DefaultHostBase(const wchar_t* role) {
    for (const auto& entry : kHostDefaults) {
        // The comparison minds letter case, so "Pay" is not the role "pay"; a null role matches no
        // entry and gives empty text.
        if (role && lstrcmpW(entry.role, role) == 0) return CString(entry.base);
    }
    return CString();
}

bool IsValidHostBase(const CString& text) {
    if (!IsWebUrl(text)) return false;
    const int hostStart = text.Find(L"://") + 3;
    // Scheme, host and optional port only: no path, query or credentials.
    for (int i = hostStart; i < text.GetLength(); ++i) {
        wchar_t ch = text[i];
        // The brackets admit IPv6 literals such as "[::1]:8080".
        bool allowed = (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9') ||
                       ch == L'.' || ch == L'-' || ch == L':' || ch == L'[' || ch == L']';
        if (!allowed) return false;
    }
    return text[hostStart] != L':';
}

CString ReadHostBase(const CString& iniPath, const wchar_t* role) {
    // The slashes must go before the check below, which allows none after the scheme.
    CString value = ReadValue(iniPath, L"hosts", role);
    // A trailing "/" is tolerated: callers add paths that begin with "/".
    while (value.GetLength() > 0 && value[value.GetLength() - 1] == L'/') value = value.Left(value.GetLength() - 1);
    return IsValidHostBase(value) ? value : DefaultHostBase(role);
}

CString GetHostBase(const wchar_t* role) { return ReadHostBase(GetConfigIniPath(), role); }

CString HostNameOfBase(const CString& base) {
    // Without this check a text lacking "://" would make Find give -1 and Mid cut from position 2.
    if (!IsValidHostBase(base)) return CString();
    return base.Mid(base.Find(L"://") + 3);
}

CString GetHostName(const wchar_t* role) { return HostNameOfBase(GetHostBase(role)); }

CString GetHostUrl(const wchar_t* role, const wchar_t* path) { return GetHostBase(role) + (path ? path : L""); }

CString ReadKeySetting(const CString& iniPath, const wchar_t* name, const wchar_t* defaultValue) {
    CString value = ReadValue(iniPath, L"keys", name);
    // The value comes back trimmed, so a key holding only blanks also gets the default.
    return value.IsEmpty() ? CString(defaultValue) : value;
}

CString GetKeySetting(const wchar_t* name, const wchar_t* defaultValue) {
    return ReadKeySetting(GetConfigIniPath(), name, defaultValue);
}
