// The main window's advertisement in the screen corner and the bar shown
// at the top of the screen in full screen.

#include "shell/MainWnd.h"

bool CMainWnd::ShowFullScreenBar() {
    // The bar arrives with its own code; full screen works without it.
    return false;
}

void CMainWnd::CloseFullScreenBar() {}

bool CMainWnd::IsAdvertWindowOpen() const {
    return m_pAdvWnd != nullptr;
}

void CMainWnd::OpenAdvertWindow(const CString&, const CString&, const CString&) {}

void CMainWnd::CloseAdvertWindow() {}

bool CMainWnd::HasFullScreenBar() const {
    return false;
}

void CMainWnd::PlaceFullScreenBar(const RECT&) {}

void CMainWnd::HideFullScreenBar() {}
