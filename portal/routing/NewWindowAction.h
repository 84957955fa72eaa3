#pragma once
// Carrying out RouteNewWindow's answer, the same for the games panel and
// every web tab; only "load it here" belongs to the browser that asked.
// The portal's dialogs run inside the asker's event (the asker outlives
// them); a player tab and the shell follow once the event has returned.

#include <functional>

#include "framework/CString.h"
#include "shell/host/ClientHost.h"
#include "portal/routing/NewWindowRoute.h"

// The asker's own browser loading an address.
using LoadInAsker = std::function<void(const CString& url)>;

void ActOnNewWindow(IClientHost& host, const NewWindowRoute& route, const LoadInAsker& loadInAsker);

// Routes a page's request for a new window (the settings' hosts) and acts on it.
void RouteAndActOnNewWindow(IClientHost& host, const CString& url, NewWindowAsker asker,
                            const LoadInAsker& loadInAsker);
