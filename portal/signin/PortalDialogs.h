#pragma once
// Runs the portal's modal dialogs (login, registration, check-in,
// activation) over the host's window: the application object's maker of
// them (IClientWindows::ShowPortalDialog).

#include "framework/CString.h"
#include "shell/host/ClientHost.h"

void RunPortalDialog(IClientHost& host, PortalDialog dialog, const CString& url);
