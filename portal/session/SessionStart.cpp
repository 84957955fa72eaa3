#include "portal/session/SessionStart.h"

#include <windows.h>
// CSIDL_APPDATA.
#include <shlobj.h>

#include <ctime>

#include "portal/session/PortalSession.h"
#include "portal/session/UserBaseInfo.h"
#include "shell/common/FileUtils.h"
#include "shell/common/IniFile.h"
#include "shell/common/InputRules.h"
#include "shell/common/Log.h"
#include "shell/common/PortalUrl.h"
#include "shell/common/Settings.h"
#include "shell/net/HttpClient.h"

namespace {

CString FetchWithTimeouts(const CString& url) {
    CHttpClient client;
    client.SetTimeouts(kApiConnectTimeoutMs, kApiReceiveTimeoutMs);
    client.SetBodyLimits(kApiReplyTotalMs, kApiReplyMaxBytes);
    CString text;
    return client.Get(url, text) == CHttpClient::kReplyReceived ? text : CString();
}

// Sets a flag for as long as the scope runs, an exception's way out included,
// then puts back the value it found: a scope entered inside another one (a
// first show inside a start's box) leaves the outer scope's flag set.
class FlagForScope {
public:
    explicit FlagForScope(bool& flag) : m_flag(flag), m_found(flag) { m_flag = true; }
    ~FlagForScope() { m_flag = m_found; }
    FlagForScope(const FlagForScope&) = delete;
    FlagForScope& operator=(const FlagForScope&) = delete;

private:
    bool& m_flag;
    const bool m_found;
};

CString ChannelPage(const CString& host, const wchar_t* path, const CString& uid, const CString& suid) {
    return host + path + L"?uid=" + PercentEncodeValue(uid) + L"&suid=" + PercentEncodeValue(suid);
}

}  // namespace

SessionSeams SessionSeams::Real() {
    SessionSeams seams;
    seams.identity = MachineIdentity::Real();
    seams.appDataFolder = [] {
        CString folder;
        return GetSpecialFolder(CSIDL_APPDATA, folder) ? folder : CString();
    };
    seams.fetch = &FetchWithTimeouts;
    seams.tickCount = [] { return ::GetTickCount(); };
    seams.unixTime = [] { return static_cast<int>(static_cast<unsigned long long>(std::time(nullptr))); };
    return seams;
}

CPortalSession::CPortalSession(ISessionHost& host, SessionSeams seams, SessionSettings settings)
    : m_host(host), m_seams(std::move(seams)), m_settings(std::move(settings)) {}

void CPortalSession::Start(const CString& gameId, const CString& serverId, int autoLogin, bool online) {
    // Before anything that can open a box; offline, the deferred work is
    // left to the poll once this start is over.
    FlagForScope underWay(m_startUnderWay);
    m_gameId = gameId;
    m_serverId = serverId;
    m_autoLogin = autoLogin;
    CString start = m_autoLogin ? GetStartUrl() : CString();

    m_host.OpenGamesPanel(
        ChannelPage(m_settings.clientHost, L"/client/userbar/", m_settings.uid, m_settings.suid));
    SessionStartInput input;
    input.launchCount = m_host.LaunchCount();
    input.startUrl = start;
    input.gameId = gameId;
    input.serverId = serverId;
    SessionStartPlan plan = PlanSessionStart(input);
    m_host.OpenTab(ChannelPage(m_settings.clientHost, kClientIndexPath, m_settings.uid, m_settings.suid), 1,
                   kGameCentreTitle, plan.selectGameCentre ? 1 : 0);
    LaunchStartPage(start);
    if (plan.openGameWindow) m_host.OpenGameWindow(gameId, serverId, 1);
    StartDeferredWork(online);
}

void CPortalSession::StartDeferredWork(bool online) {
    if (!online) return;
    if (!m_deferredStartDone) m_host.StartUpdateCheck();
    m_host.ArmAdvertTimer();
    m_deferredStartDone = true;
}

bool CPortalSession::LateStart() {
    if (m_startUnderWay || m_deferredStartDone) return false;
    FlagForScope underWay(m_startUnderWay);
    if (m_autoLogin) LaunchStartPage(GetStartUrl());
    StartDeferredWork(true);
    return true;
}

void CPortalSession::OnShowWindow(bool show) {
    if (!show || m_autoLogin != 0) return;
    // A start as the others are: the missing player's box runs a message
    // loop in which the network poll ticks, and its late start must not start
    // again. The deferred work stays undone: once the box has closed, the
    // poll's late start still runs it (and asks for the start page again).
    FlagForScope underWay(m_startUnderWay);
    m_autoLogin = 1;
    LaunchStartPage(GetStartUrl());
}

CString CPortalSession::GetStartUrl() {
    // The request reports the key as it was found; the key then says 1.
    int isUpdate = -1;
    {
        // The key is read and set in one hold of the settings lock.
        SettingsLock lock(m_settings.iniPath);
        const CIniFile settings(m_settings.iniPath);
        isUpdate = settings.ReadInt(kUpdateKeyKey, -1);
        if (isUpdate != 1) settings.WriteInt(kUpdateKeyKey, 1);
    }

    CString storedMac;
    CString token;
    GetUserBaseInfo(m_seams.appDataFolder(), storedMac, token);
    CString hash;
    bool haveHash = m_seams.identity.HardwareHash(hash) != FALSE;
    m_hwToken = ChooseHwToken(haveHash, hash, token);
    m_mac = m_seams.identity.macAddress();
    m_macChanged = ::MacChanged(storedMac, m_mac);
    if (m_macChanged) return CString();
    return RequestStartUrl(storedMac, token, isUpdate);
}

CString CPortalSession::RequestStartUrl(const CString& storedMac, const CString& token, int isUpdate) {
    ApiRequest request;
    request.portalHost = m_settings.portalHost;
    request.storedMac = storedMac;
    request.token = token;
    request.gameId = m_gameId;
    request.serverId = m_serverId;
    request.uid = m_settings.uid;
    request.suid = m_settings.suid;
    request.key = ReadKeySetting(m_settings.iniPath, kApiKeyName, kDefaultApiKey);
    request.tickCount = static_cast<int>(m_seams.tickCount());
    request.isUpdate = isUpdate;
    request.unixTime = m_seams.unixTime();
    request.launchCount = m_host.LaunchCount();
    // The URL holds the signature, the token and the MAC: it never reaches the log.
    CString reply = m_seams.fetch(BuildApiRequestUrl(request));
    ApiReplyOutcome outcome = DecideApiReply(reply);
    if (!outcome.changed) {
        WriteLog(L"");
        return CString();
    }
    if (outcome.userNameAccepted && !m_settings.iniPath.IsEmpty()) {
        CIniFile(m_settings.iniPath).WriteString(kUserNameKey, outcome.userName);
    }
    m_host.ApiReplyRead(outcome);
    return outcome.startUrl;
}

void CPortalSession::LaunchStartPage(const CString& url) {
    if (url.IsEmpty()) return;
    CString page = StripBackslashes(url);
    if (m_host.LaunchCount() != 0) {
        m_host.OpenTab(page, 3, kGameLoadingTitle, 1);
    } else {
        if (m_deferredStartDone) {
            // The update check has taken its copy of 0 and counts nothing:
            // the first run ends here, or every later one would be one too.
            m_host.CountLaunch();
        } else {
            // In memory only: the update check, started after this, counts the run.
            m_host.SetLaunchCount(1);
        }
        m_host.LaunchPlayer(page, 1);
    }
}
