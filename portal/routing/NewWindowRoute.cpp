/*
 * Sorts a page's requested address by running text tests in a fixed order and returning at the
 * first match. Each match goes through Route, which either fills in the action or, when the
 * address kind is refused, leaves the default drop with just the rule number. The caller carries
 * out the answer.
 */
#include "portal/routing/NewWindowRoute.h"

#include "shell/common/PortalUrl.h"

const wchar_t kLoadingTitle[] = L"\u6b63\u5728\u52a0\u8f7d...";  // "正在加载..."

namespace {

bool Contains(const CString& text, const CString& part) {
    // An empty part matches nothing, so a blank pay host name cannot trigger rule 3.
    return !part.IsEmpty() && text.Find(part) >= 0;
}

// The first occurrence is past the start: text beginning with part does not count.
bool ContainsAfterStart(const CString& text, const CString& part) {
    return !part.IsEmpty() && text.Find(part) >= 1;
}

NewWindowRoute Route(int rule, NewWindowAction action, const CString& url, bool allowed,
                     bool refreshPanelAfter = false) {
    NewWindowRoute route;
    route.rule = rule;
    if (!allowed) return route;
    route.action = action;
    route.url = url;
    route.refreshPanelAfter = refreshPanelAfter;
    return route;
}

}  // namespace

NewWindowRoute RouteNewWindow(const CString& url, const PortalHosts& hosts, NewWindowAsker asker) {
    if (url.IsEmpty()) return NewWindowRoute();
    const bool web = IsWebUrl(url);
    const bool browsable = web || IsSchemelessWebUrl(url);

    if (Contains(url, L"KVT=1")) return Route(1, NewWindowAction::kPlayerTab, url, web);
    // Has to come before rule 3, because text that matches here also holds the pay host name.
    if (ContainsAfterStart(url, hosts.payHostName + L"/?KVT")) {
        CString tagged = url;
        AddPayTag(tagged);
        return Route(2, NewWindowAction::kWebTab, tagged, web);
    }
    if (Contains(url, hosts.payHostName)) return Route(3, NewWindowAction::kLoadInAsker, url, browsable);
    if (Contains(url, L"/client/login/"))
        return Route(4, NewWindowAction::kLoginDialog, url, browsable, true);
    if (Contains(url, L"/client/register/")) {
        // The panel's own registration link leaves the panel as it is.
        return Route(5, NewWindowAction::kRegisterDialog, url, browsable, asker == NewWindowAsker::kWebTab);
    }
    if (Contains(url, L".exe")) return Route(6, NewWindowAction::kShellOpen, url, web);
    // Whole-text equality: the same address with "?a=1" appended falls to rule 8 and opens a web
    // tab.
    if (url == hosts.CheckInAddress()) return Route(7, NewWindowAction::kCheckInDialog, url, web, true);
    return Route(8, NewWindowAction::kWebTab, url, web);
}
