/*
 * Keeps the application object in a file-local pointer and drives its life cycle. AfxWinMain
 * stores the start-up values in the object and calls InitInstance, then Run, which pumps messages
 * until GetMessageW reports WM_QUIT or fails. Each message is first offered to the windows and is
 * translated and dispatched only if none of them consumes it. The object must exist before
 * AfxWinMain runs, or the program ends with -1.
 */
#include "framework/WinApp.h"

#include "framework/Guard.h"
#include "framework/Wnd.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp() {
    // The test keeps an object that is no longer the registered one from clearing the pointer of
    // its successor.
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() {
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : ::GetModuleHandleW(nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_nExitCode; }

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
    CWnd* mainWnd = m_pMainWnd;
    HWND mainHwnd = mainWnd ? mainWnd->GetSafeHwnd() : nullptr;
    bool reachedMain = false;
    // GetParent gives the parent of a child window and the owner of a popup, so the walk climbs
    // from a control through its dialog to the owner. A thread message has no window, skips the
    // loop and goes to the main window below.
    for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd)) {
            if (wnd->PreTranslateMessage(msg)) return TRUE;
        }
        // Tested after the offer above, so a main window that was reached is not asked a second
        // time.
        if (hwnd == mainHwnd) {
            reachedMain = true;
            break;
        }
    }
    // Messages of windows outside the main window's family (modeless and
    // modal dialogs without an owner chain to it) still pass the main
    // window's key rules.
    if (!reachedMain && mainHwnd && ::IsWindow(mainHwnd)) return mainWnd->PreTranslateMessage(msg);
    return FALSE;
}

BOOL CWinApp::PumpMessage() {
    MSG msg;
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW returns -1 on failure, which a plain truth test would take for a message. Only
    // the 0 of WM_QUIT comes with an exit code in wParam.
    if (got == 0 || got == -1) {
        if (got == 0) m_nExitCode = static_cast<int>(msg.wParam);
        return FALSE;
    }
    BOOL consumed =
        GuardedCall<BOOL>("PreTranslateMessage", FALSE, [&] { return PreTranslateMessage(&msg); });
    if (!consumed) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return TRUE;
}

int CWinApp::Run() {
    while (PumpMessage()) {
    }
    return ExitInstance();
}

int AfxWinMain(HINSTANCE instance, const wchar_t* commandLine, int showCommand) {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    app->m_hInstance = instance;
    app->m_lpCmdLine = commandLine ? commandLine : L"";
    app->m_nCmdShow = showCommand;
    BOOL running = GuardedCall<BOOL>("InitInstance", FALSE, [&] { return app->InitInstance(); });
    // Run is not entered on this path, so ExitInstance, which Run calls last, has to be called
    // here.
    if (!running) return GuardedCall<int>("ExitInstance", -1, [&] { return app->ExitInstance(); });
    return GuardedCall<int>("message loop", -1, [&] { return app->Run(); });
}
