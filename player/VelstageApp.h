#pragma once
// The player's application object: crash policy, OLE and GDI+ sessions, the
// command line and the one window. A player with nothing to show (no
// arguments, a bad or dead client window, no browser) ends at once instead
// of running a message loop without a window.

#include <memory>
#include <optional>

#include "framework/OleSession.h"
#include "framework/WinApp.h"
#include "framework/skin/GdiPlusSession.h"
#include "player/MainWnd.h"

class CVelstage : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    // Started in InitInstance in this order, ended in the reverse one after the window.
    std::optional<OleSession> m_oleSession;
    std::optional<GdiplusSession> m_gdiplusSession;
    std::unique_ptr<CMainWnd> m_mainWnd;
};
