// The main window's toolbar tools that install things: the repair box
// and the two partner boxes.

#include "shell/MainWnd.h"

void CMainWnd::ShowGameRepair() {}

void CMainWnd::StartMarloBox() {}

void CMainWnd::StartKimboBox() {}
