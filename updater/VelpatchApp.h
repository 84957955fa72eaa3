#pragma once
// The updater's application object. Started by the client with the path of
// the recorded release archive (install mode), or with "update" (check mode).

#include <memory>
#include <optional>

#include "framework/OleSession.h"
#include "framework/WinApp.h"
#include "framework/skin/GdiPlusSession.h"
#include "shell/common/UpdaterWork.h"
#include "updater/MainWnd.h"

class Velpatch : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    // Started in InitInstance in this order, ended in the reverse one: the
    // window (deleted in ExitInstance already) before GDI+, GDI+ before OLE.
    std::optional<OleSession> m_oleSession;
    std::optional<GdiplusSession> m_gdiplusSession;
    // Held from the start to the end of the run.
    std::unique_ptr<UpdaterLock> m_lock;
    std::unique_ptr<CMainWnd> m_mainWnd;
};
