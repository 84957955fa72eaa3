#pragma once
// The box client's application object: crash policy, log, single instance,
// the main window, the windows the main window has it make (web tabs and the
// portal's dialogs) and the command-line dispatch.

#include <windows.h>

#include <optional>

#include "framework/CString.h"
#include "framework/OleSession.h"
#include "framework/WinApp.h"
#include "framework/skin/GdiPlusSession.h"
#include "shell/host/ClientHost.h"
#include "shell/app/CommandLine.h"
#include "shell/common/CrashPolicy.h"

class CMainWnd;

class CGameClient : public CWinApp, public IClientWindows {
public:
    CGameClient();

    BOOL InitInstance() override;
    int ExitInstance() override;

    // TRUE when this process is the only client; FALSE after handing over
    // to the running one.
    BOOL CheckSingleInstance();
    // Sends the game part of this process's command line to the running client.
    void ForwardCommandLine(HWND target);

    // IClientWindows: the real web tab and portal dialogs.
    HWND CreateWebTab(IClientHost& host, const WebTabRequest& request) override;
    void ShowPortalDialog(IClientHost& host, PortalDialog dialog, const CString& url) override;

protected:
    // Makes the main window with the real seams; null when its window could not be created.
    virtual CMainWnd* CreateMainWindow();
    // Acts on the command line once the main window exists.
    void DispatchCommandLine(const CString& trimmedLine);

    // Started in InitInstance in this order and ended by the destructor in
    // the reverse one, after ExitInstance has deleted the main window.
    std::optional<OleSession> m_oleSession;
    std::optional<GdiplusSession> m_gdiplusSession;
    HANDLE m_hMutex = nullptr;
};

// The name the running client and a second start agree on (the main
// window's mark is kClientWindowProperty, shell/mainwnd/MainWnd.h).
extern const wchar_t kClientMutexName[];
