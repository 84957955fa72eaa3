#pragma once
// What the client's windows share: the program's paths, the settings of
// section "main", the channel and machine identity, the online flag, the
// launch counter, the close button's action and auto start. The main window
// owns it; the other windows get it by reference when they are made.
// Worker threads write the online flag and the launch counter (single
// 32-bit stores); everything else belongs to the UI thread.

#include <atomic>
#include <functional>

#include "framework/CString.h"
#include "shell/settings/AutoStart.h"
#include "shell/net/OnlineState.h"

class ClientState final : public IOnlineState {
public:
    using AliveCheck = std::function<bool()>;
    using RunValueRemover = std::function<RunValueRemoval(const CString& exePath)>;

    // networkAlive answers CheckNetwork (the system's check by default);
    // removeRunValues turns auto start off (RemoveRunValues by default).
    explicit ClientState(AliveCheck networkAlive = &IsSystemNetworkAlive,
                         RunValueRemover removeRunValues = RunValueRemover());

    // Paths from the program's own: appDir with its trailing backslash.
    void SetProgramPaths(const CString& appDir, const CString& exePath);
    // Reads the settings keys (and derives the channel pair when "uid" is empty).
    void LoadSettings();
    // "CloseType" and "AutoStart": written when the settings box changes
    // them, when the session ends and when the window is destroyed.
    void SaveCloseSettings() const;
    // Counts one launch more and stores the counter as "num".
    void CountLaunch();

    // The Run value: found at start, written or removed from the settings box.
    // Each sets the auto-start flag to what the registry says afterwards: a
    // value that could not be removed keeps auto start on.
    bool DetectAutoStart();
    void EnableAutoStart();
    RunValueRemoval DisableAutoStart();

    // IOnlineState: the network check, and its kept answer.
    bool CheckNetwork() override;
    bool IsOnline() const override { return m_bOnline.load() != 0; }

    const CString& AppDir() const { return m_strAppDir; }
    const CString& SkinDir() const { return m_strSkinDir; }
    const CString& ExePath() const { return m_strExePath; }
    const CString& IniPath() const { return m_strIniPath; }
    const CString& FileVersion() const { return m_strFileVersion; }
    void SetFileVersion(const CString& version) { m_strFileVersion = version; }

    int CloseType() const { return m_nCloseType; }
    void SetCloseType(int closeType) { m_nCloseType = closeType; }
    bool AutoStart() const { return m_bAutoStart != 0; }
    void SetAutoStart(bool on) { m_bAutoStart = on ? 1 : 0; }
    int Num() const { return m_nNum.load(); }
    bool TipPc() const { return m_bTipPc != 0; }
    bool TipFlash() const { return m_bTipFlash != 0; }
    const CString& RunKeyName() const { return m_strRunKeyName; }
    void SetRunKeyName(const CString& name) { m_strRunKeyName = name; }
    const CString& UserName() const { return m_strUserName; }
    const CString& Uid() const { return m_strUid; }
    const CString& Suid() const { return m_strSuid; }

    // In memory only: the first start page counts as a launch until the
    // settings file is written again.
    void SetNum(int num) { m_nNum = num; }
    void SetUserName(const CString& name) { m_strUserName = name; }

    // The portal session's findings, copied here for the toolbar and the
    // check-in dialog.
    void SetMac(const CString& mac) { m_strMac = mac; }
    void SetHwToken(const CString& token) { m_strHwToken = token; }
    void SetMacChanged(bool changed) { m_bMacChanged = changed ? 1 : 0; }
    void SetSignInDone(bool done) { m_bSignInDone = done ? 1 : 0; }
    void SetAccountBound(bool bound) { m_bAccountBound = bound ? 1 : 0; }
    void SetAutoLogin(bool on) { m_bAutoLogin = on ? 1 : 0; }

    const CString& Mac() const { return m_strMac; }
    const CString& HwToken() const { return m_strHwToken; }
    bool MacChanged() const { return m_bMacChanged != 0; }
    bool SignInDone() const { return m_bSignInDone != 0; }
    bool AccountBound() const { return m_bAccountBound != 0; }
    bool AutoLogin() const { return m_bAutoLogin != 0; }

private:
    AliveCheck m_networkAlive;
    RunValueRemover m_removeRunValues;

    CString m_strAppDir;
    CString m_strSkinDir;
    CString m_strExePath;
    CString m_strIniPath;
    CString m_strFileVersion;

    int m_nCloseType = 0;
    int m_bAutoStart = 0;
    // Launch counter; 0 on the first run, which shows the guide picture.
    std::atomic<int> m_nNum{0};
    int m_bTipPc = 1;
    int m_bTipFlash = 1;
    CString m_strRunKeyName;
    CString m_strUserName;
    CString m_strUid;
    CString m_strSuid;

    CString m_strMac;
    CString m_strHwToken;
    int m_bMacChanged = 0;
    int m_bSignInDone = 0;
    int m_bAccountBound = 0;
    int m_bAutoLogin = 1;

    std::atomic<int> m_bOnline{0};
};
