// The main window's timer handler. Advertisements,
// pop-up signals, full-screen bar and sign-in blink arrive with their own
// code; until then their ticks only get default processing.

#include "shell/MainWnd.h"

bool CMainWnd::OnTimer(UINT_PTR id) {
    switch (id) {
        case IDT_NETWORK_POLL:
            OnNetworkPollTimer();
            return true;
        case IDT_PLAYER_WATCH:
            OnPlayerWatchTimer();
            return true;
        case IDT_TAB_REPAINT:
            // A new web tab's page has had time to name itself.
            KillTimer(IDT_TAB_REPAINT);
            InvalidateRect(m_tabStrip.StripRect());
            return true;
        default:
            return false;
    }
}
