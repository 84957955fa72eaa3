#pragma once
// The real dialog seam: runs the portal's modal dialogs (login,
// registration, check-in, activation) over the host's window.

#include "framework/CString.h"
#include "shell/host/ClientSeams.h"

class IClientHost;

void RunPortalDialog(IClientHost& host, PortalDialog dialog, const CString& url);
