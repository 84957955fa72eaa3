/*
 * Reads three hosts from a settings file and derives page addresses by plain concatenation, so the
 * bases must not end in a slash.
 */
#include "portal/servers/PortalHosts.h"

#include "shell/common/PortalUrl.h"
#include "shell/common/Settings.h"

PortalHosts PortalHosts::FromSettings() {
    return FromIni(GetConfigIniPath());
}

PortalHosts PortalHosts::FromIni(const CString& iniPath) {
    PortalHosts hosts;
    hosts.portalBase = ReadHostBase(iniPath, HostRole::kPortal);
    hosts.clientBase = ReadHostBase(iniPath, HostRole::kClient);
    // Only the name is kept because the routing rules search for it inside addresses, with or
    // without a scheme.
    hosts.payHostName = HostNameOfBase(ReadHostBase(iniPath, HostRole::kPay));
    return hosts;
}

CString PortalHosts::CheckInAddress() const {
    return clientBase + L"/client/qiandao/";
}

CString PortalHosts::IndexAddress() const {
    return clientBase + kClientIndexPath;
}

CString PortalHosts::ServiceChatAddress() const {
    return portalBase + L"/kefu/onlinekf/";
}

bool IsIndexUrl(const CString& url, const PortalHosts& hosts) {
    return url.Find(L"KVT=2") >= 0 || url.Find(hosts.IndexAddress()) >= 0;
}

// Builds the hosts afresh on each call; use the other overload when they are at hand.
bool IsIndexUrl(const CString& url) {
    return IsIndexUrl(url, PortalHosts::FromSettings());
}
