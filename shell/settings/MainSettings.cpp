#include "shell/settings/MainSettings.h"

const wchar_t kDefaultRunKeyName[] = L"tovr";

void SplitChannelName(CString& suid, CString& uid) {
    CString name = suid;
    int dot = name.ReverseFind(L'.');
    if (dot >= 0) name = name.Left(dot);
    int underscore = name.Find(L'_');
    if (underscore >= 0) {
        uid = name.Left(underscore);
        suid = name.Mid(underscore + 1);
    } else {
        uid = name;
        suid.Empty();
    }
}

bool SplitChannelForStoring(CString& suid, CString& uid) {
    SplitChannelName(suid, uid);
    // An empty uid would be read back as missing and split again from the
    // shortened name, so later starts would report another channel than
    // this one: the file keeps the installer's name instead.
    return !uid.IsEmpty();
}

MainSettings LoadMainSettings(const CIniFile& ini) {
    // The start's settings are read, and the channel split written back, in
    // one hold of the lock: no other program's write lands between them.
    SettingsLock lock(ini.GetPath());
    MainSettings s;
    s.closeType = ini.ReadInt(kCloseTypeKey, 0);
    s.num = ini.ReadInt(kLaunchCountKey, 0);
    s.tipPc = ini.ReadInt(L"tippc", 1);
    s.tipFlash = ini.ReadInt(L"tipflash", 1);
    s.runKeyName = ini.ReadString(kRunKeyNameKey, kDefaultRunKeyName);
    s.userName = ini.ReadString(kUserNameKey, L"");
    s.suid = ini.ReadString(kChannelKey, L"nochannel");
    s.uid = ini.ReadString(kUidKey, L"");
    if (!s.uid.IsEmpty()) return s;
    if (!SplitChannelForStoring(s.suid, s.uid)) return s;
    ini.WriteString(kChannelKey, s.suid);
    ini.WriteString(kUidKey, s.uid);
    return s;
}
