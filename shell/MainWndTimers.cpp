// The main window's timer handler. The network poll, advertisements,
// pop-up signals, full-screen bar and sign-in blink arrive with their own
// code; until then a tick only gets default processing.

#include "shell/MainWnd.h"

bool CMainWnd::OnTimer(UINT_PTR) {
    return false;
}
