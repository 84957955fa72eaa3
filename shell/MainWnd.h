#pragma once
// The client's one main window. Created hidden by the application object;
// every other window of the client reaches it through g_pMainWnd.

#include "framework/Wnd.h"
#include "shell/common/IniFile.h"

class CMainWnd : public CWnd {
public:
    // Creates the window, hidden.
    CMainWnd();
    ~CMainWnd() override;

    // Starts the portal session for a game (empty ids: none) once the window exists.
    void StartSession(const CString& gameId, const CString& serverId, BOOL autoLogin);

    CString m_strAppDir;
    CString m_strSkinDir;
    CString m_strExePath;
    CString m_strIniPath;
    CString m_strFileVersion;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTW* create);
    BOOL OnCopyData(HWND sender, COPYDATASTRUCT* data);
};

extern CMainWnd* g_pMainWnd;
