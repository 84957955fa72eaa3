#pragma once
// The portal addresses the client's tabs and new-window rules test pages
// against, taken once from the settings' "hosts" section so that a rule
// and its test see the same texts.

#include "framework/CString.h"

struct PortalHosts {
    CString portalBase;  // "http://host[:port]", no trailing "/"
    CString clientBase;
    CString payHostName;  // the pay host without scheme: "host[:port]"

    // From the program folder's settings file (defaults for missing keys).
    static PortalHosts FromSettings();
    // From a given settings file.
    static PortalHosts FromIni(const CString& iniPath);

    // The daily check-in page: client host + "/client/qiandao/".
    CString CheckInAddress() const;
    // The games panel's pages: client host + "/client/index/".
    CString IndexAddress() const;
    // The customer-service chat page, whose scripts raise error boxes:
    // portal host + "/kefu/onlinekf/".
    CString ServiceChatAddress() const;
};

// A page that the games panel stands beside: it holds "KVT=2" or the games
// panel's index address anywhere.
bool IsIndexUrl(const CString& url, const PortalHosts& hosts);
// The same with the settings' hosts.
bool IsIndexUrl(const CString& url);
