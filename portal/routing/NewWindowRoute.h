#pragma once
// Where a page's request for a new window goes. The browser never opens the
// window itself; the games panel and every web tab cancel the request and
// act on this answer. The rules test the address text exactly as the page
// gave it, case-sensitive, first match wins:
//   1 holds "KVT=1"                          a player tab
//   2 holds "<pay host>/?KVT" after index 0  a web tab on the pay-tagged URL
//   3 holds the pay host name               the asking browser loads it
//   4 holds "/client/login/"                the login dialog
//   5 holds "/client/register/"             the registration dialog
//   6 holds ".exe"                          the shell
//   7 is the check-in address exactly       the check-in dialog
//   8 anything else                         a web tab
// A rule that would give a page a tab, a player or the shell takes only an
// absolute http(s) address; one that loads a browser of ours takes that or a
// host written without scheme. Whatever else matches a rule is dropped, so
// no page reaches a file, a share or a script through the client.

#include "framework/CString.h"
#include "portal/servers/PortalHosts.h"

enum class NewWindowAsker {
    kGamesPanel,
    kWebTab,
};

enum class NewWindowAction {
    kDrop,            // nothing happens (the request stays cancelled)
    kPlayerTab,       // OpenTab(url, player, loading title, select)
    kWebTab,          // OpenTab(url, web page, loading title, select)
    kLoadInAsker,     // the asking browser navigates to url
    kLoginDialog,     // modal login dialog (login mode) on url
    kRegisterDialog,  // modal login dialog (registration mode) on url
    kCheckInDialog,   // modal check-in dialog on url
    kShellOpen,       // the shell opens url
};

struct NewWindowRoute {
    NewWindowAction action = NewWindowAction::kDrop;
    CString url;  // the address to act on: the pay-tagged one for rule 2
    // The games panel page reloads its data once the dialog has closed.
    bool refreshPanelAfter = false;
    int rule = 0;  // 1..8 as above; 0 for an empty address
};

NewWindowRoute RouteNewWindow(const CString& url, const PortalHosts& hosts, NewWindowAsker asker);

// The title a tab opened by these rules, or a player that reported itself,
// shows until its page has one.
extern const wchar_t kLoadingTitle[];
