#include "portal/routing/NewWindowAction.h"

#include "portal/servers/PortalHosts.h"
#include "shell/host/TabItem.h"

namespace {

// A game's player may not start (a box says so), and the shell may show its
// own error box: in their loops the asking tab or panel may be closed and
// deleted, so these are done once the asker's event has returned.
void ActAfterEvent(IClientHost& host, const NewWindowRoute& route) {
    host.RunAfterEvent([&host, route] {
        if (route.action == NewWindowAction::kPlayerTab) {
            host.OpenTab(route.url, kTabPlayer, kLoadingTitle, 1);
        } else {
            host.Seams().shellOpen(route.url, CString(), CString(), SW_SHOWNORMAL);
        }
    });
}

}  // namespace

void ActOnNewWindow(IClientHost& host, const NewWindowRoute& route, const LoadInAsker& loadInAsker) {
    switch (route.action) {
        case NewWindowAction::kDrop:
            return;
        case NewWindowAction::kPlayerTab:
        case NewWindowAction::kShellOpen:
            ActAfterEvent(host, route);
            break;
        case NewWindowAction::kWebTab:
            host.OpenTab(route.url, kTabWebPage, kLoadingTitle, 1);
            break;
        case NewWindowAction::kLoadInAsker:
            if (loadInAsker) loadInAsker(route.url);
            break;
        case NewWindowAction::kLoginDialog:
            host.ShowPortalDialog(PortalDialog::kLogin, route.url);
            break;
        case NewWindowAction::kRegisterDialog:
            host.ShowPortalDialog(PortalDialog::kRegister, route.url);
            break;
        case NewWindowAction::kCheckInDialog:
            host.ShowPortalDialog(PortalDialog::kCheckIn, route.url);
            break;
    }
    if (route.refreshPanelAfter) host.CallGamesPanelRefresh();
}

void RouteAndActOnNewWindow(IClientHost& host, const CString& url, NewWindowAsker asker,
                            const LoadInAsker& loadInAsker) {
    ActOnNewWindow(host, RouteNewWindow(url, PortalHosts::FromSettings(), asker), loadInAsker);
}
