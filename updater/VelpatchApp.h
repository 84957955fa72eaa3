#pragma once
// The updater's application object. Started by the client with the path of
// the recorded release archive (install mode), or with "update" (check mode).

#include <memory>

#include "framework/WinApp.h"
#include "framework/skin/GdiPlus.h"
#include "updater/MainWnd.h"

class Velpatch : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    ULONG_PTR m_gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput m_gdiplusStartupInput;
    bool m_oleInitialized = false;
    std::unique_ptr<CMainWnd> m_mainWnd;
};
