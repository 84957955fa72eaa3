#pragma once
// The application object: one per program, constructed as a global. The
// framework's entry point calls InitInstance; when it returns TRUE the
// message loop runs until WM_QUIT; ExitInstance always runs last and gives
// the process exit code.

#include <windows.h>

#include "framework/CString.h"

class CWnd;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop; returns the exit code carried by WM_QUIT.
    virtual int Run();

    // The pre-translate chain: from the message's window up through its
    // parents (and owners) to the main window, then the main window itself.
    // TRUE when some window consumed the message.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Takes one message from the queue and handles it. FALSE on WM_QUIT,
    // which it leaves for the caller (modal loops re-post it).
    BOOL PumpMessage();

    // The registry key the framework's profile functions would use; nothing
    // is stored under it, it is only remembered.
    void SetRegistryKey(const wchar_t* company) { m_strRegistryKey = company; }
    const CString& GetRegistryKey() const { return m_strRegistryKey; }

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    const wchar_t* m_lpCmdLine = L"";
    int m_nCmdShow = SW_SHOWNORMAL;
    int m_nExitCode = 0;

private:
    CString m_strRegistryKey;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();

// Runs the application object's life cycle; the entry point of every program.
int AfxWinMain(HINSTANCE instance, const wchar_t* commandLine, int showCommand);
