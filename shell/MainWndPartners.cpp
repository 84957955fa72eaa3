// The main window's toolbar tools that install things: the repair box
// and the two partner boxes.

#include "shell/MainWnd.h"

void CMainWnd::ShowGameRepair() {}

void CMainWnd::StartMarloBox() {}

void CMainWnd::StartKimboBox() {}

void CMainWnd::RepaintPartnerProgress(UINT_PTR timerId) {
    const MainButton button = timerId == IDT_MARLO_PROGRESS ? MainButton::kMarlo : MainButton::kKimbo;
    InvalidateRect(m_buttons.Rect(button));
}
