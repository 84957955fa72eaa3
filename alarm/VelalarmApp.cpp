// The alarm clock: one copy per session; a second start brings the running
// one forward and ends, and so does a start that finds the copy's mutex but
// may not open it (two copies would each save their own reminders over the
// other's). The whole life of the program is the modal run of
// its main dialog.
#include <windows.h>

#include <commctrl.h>

#include <optional>

#include "alarm/AlarmSeams.h"
#include "alarm/VelalarmDlg.h"
#include "framework/WinApp.h"
#include "framework/skin/GdiPlusSession.h"
#include "shell/common/FileUtils.h"
#include "shell/common/SingleInstance.h"

namespace {

class CVelalarmApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    BOOL CheckSingleInstance();

    std::optional<GdiplusSession> m_gdiplus;
    HANDLE m_hMutex = nullptr;
};

CVelalarmApp theApp;

BOOL CVelalarmApp::InitInstance() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, 0xFF};
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    SetRegistryKey(L"应用程序向导生成的本地应用程序");
    m_gdiplus.emplace();
    if (!CheckSingleInstance()) return FALSE;
    {
        CVelalarmDlg dialog(AlarmSeams::Real(), GetModuleDir());
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
    }
    return FALSE;
}

int CVelalarmApp::ExitInstance() {
    m_gdiplus.reset();
    return CWinApp::ExitInstance();
}

BOOL CVelalarmApp::CheckSingleInstance() {
    m_hMutex = ::CreateMutexW(nullptr, TRUE, L"nuskVelalarm");
    if (IsFirstStart(m_hMutex, ::GetLastError())) return TRUE;
    if (m_hMutex) ::CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    for (HWND window = ::GetWindow(::GetDesktopWindow(), GW_CHILD); ::IsWindow(window);
         window = ::GetWindow(window, GW_HWNDNEXT)) {
        if (!::GetPropW(window, kVelalarmWindowProperty)) continue;
        if (::IsIconic(window)) {
            ::ShowWindow(window, SW_RESTORE);
            ::SetForegroundWindow(window);
            ::UpdateWindow(window);
        } else {
            ::ShowWindow(window, SW_SHOW);
            ::SetForegroundWindow(window);
        }
        break;
    }
    return FALSE;
}

}  // namespace
