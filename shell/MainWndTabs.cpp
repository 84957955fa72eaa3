// Tabs and toolbar actions of the main window. The tab strip and the tools
// the toolbar opens arrive with their own code; until then these entry
// points exist so that the frame and the painter can call them, and do
// nothing (the strip stays empty, the tools do not open).

#include "shell/MainWnd.h"
#include "shell/Message.h"

int CMainWnd::OpenTab(const CString&, int, const CString&, int) {
    return 1;
}

void CMainWnd::AddTab(const CString&, HWND, const CString&, int, int, int) {}

void CMainWnd::LayoutTabs() {}

int CMainWnd::CloseTab(int, stTabItem) {
    return 1;
}

void CMainWnd::ClearTabCloseHover() {}

void CMainWnd::GetTabContentRect() {}

void CMainWnd::RefreshCurrentTab() {}

void CMainWnd::ToggleMute() {}

void CMainWnd::RequestPlayerShortcut() {}

void CMainWnd::RequestPayPage() {}

void CMainWnd::RequestNewbieCard() {}

void CMainWnd::StartScreenCapture() {}

void CMainWnd::ShowGameRepair() {}

void CMainWnd::ShowSignInDialog() {}

void CMainWnd::ShowActivationDialog() {}

void CMainWnd::OnMenuCustomerService() {}

void CMainWnd::EnterFullScreen() {}

void CMainWnd::LeaveFullScreen() {}

void ShowSettingsDialog(IClientHost& host) {
    CMessage box(host, host.State());
    box.SetMessage(kMessageModeSettings, CString(), kMessageStyleWithLink, CString());
    box.DoModal();
}
