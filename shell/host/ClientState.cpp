/*
 * Keeps the client's shared settings in memory and moves them to and from the ini file and the Run
 * values. SetProgramPaths has to come first, because the later calls use the ini and program paths
 * it stores. LoadSettings then fills the fields, and the saving methods write back only their own
 * keys.
 */
#include "shell/host/ClientState.h"

#include "shell/settings/AutoStart.h"
#include "shell/settings/MainSettings.h"
#include "shell/common/IniFile.h"
#include "shell/common/ProgramFolder.h"

ClientState::ClientState(AliveCheck networkAlive, RunValueRemover removeRunValues)
    : m_networkAlive(std::move(networkAlive)), m_removeRunValues(std::move(removeRunValues)) {}

void ClientState::SetProgramPaths(const CString& appDir, const CString& exePath) {
    m_strAppDir = appDir;
    m_strSkinDir = appDir + kSkinFolderPath;
    m_strExePath = exePath;
    m_strIniPath = BinFilePath(appDir, kConfigIniName);
}

void ClientState::LoadSettings() {
    MainSettings settings = LoadMainSettings(CIniFile(m_strIniPath));
    m_nCloseType = settings.closeType;
    m_nNum = settings.num;
    m_bTipPc = settings.tipPc;
    m_bTipFlash = settings.tipFlash;
    m_strRunKeyName = settings.runKeyName;
    m_strUserName = settings.userName;
    m_strSuid = settings.suid;
    m_strUid = settings.uid;
}

void ClientState::SaveCloseSettings() const {
    CIniFile ini(m_strIniPath);
    ini.WriteInt(kCloseTypeKey, m_nCloseType);
    ini.WriteInt(L"AutoStart", m_bAutoStart);
}

// Needs LoadSettings first, or counting restarts at 1. The local copy keeps the number stored
// equal to the one this call produced, even if another thread changes the counter in between.
void ClientState::CountLaunch() {
    const int num = ++m_nNum;
    CIniFile(m_strIniPath).WriteInt(kLaunchCountKey, num);
}

// When nothing is found, the remembered name stays, so EnableAutoStart can still use it. The
// auto-start flag is not touched here.
bool ClientState::DetectAutoStart() {
    CString name;
    if (!FindRunValue(m_strExePath, name)) return false;
    m_strRunKeyName = name;
    CIniFile(m_strIniPath).WriteString(kRunKeyNameKey, name);
    return true;
}

void ClientState::EnableAutoStart() {
    m_bAutoStart = WriteRunValue(m_strRunKeyName, m_strExePath) ? 1 : 0;
}

RunValueRemoval ClientState::DisableAutoStart() {
    RunValueRemoval removal =
        m_removeRunValues ? m_removeRunValues(m_strExePath) : RemoveRunValues(m_strExePath);
    // A value left behind still starts the client at log-on.
    m_bAutoStart = removal.AllRemoved() ? 0 : 1;
    return removal;
}

bool ClientState::CheckNetwork() {
    // Without a check the client behaves as online: its requests then fail
    // on their own, which is what an offline client expects anyway.
    const bool alive = m_networkAlive ? m_networkAlive() : true;
    m_bOnline = alive ? 1 : 0;
    // Returns this call's own answer, not the shared flag, which another thread may have
    // overwritten.
    return alive;
}
