// The main window's timer handler. Advertisements,
// pop-up signals, full-screen bar and sign-in blink arrive with their own
// code; until then their ticks only get default processing.

#include "shell/CatchScreen.h"
#include "shell/MainWnd.h"

namespace {
// The partner downloads' progress is repainted twice a second.
constexpr UINT kPartnerProgressMs = 500;
}  // namespace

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
        case IDT_CAPTURE_END:
            KillTimer(IDT_CAPTURE_END);
            CloseScreenCapture();
            return true;
        default:
            return false;
    }
}

void CMainWnd::CloseScreenCapture() {
    if (!m_pCapture) return;
    // Cleared first: nothing reached from the close can see a capture half gone.
    CCatchScreen* capture = m_pCapture;
    m_pCapture = nullptr;
    if (capture->IsWindow()) capture->SendMessage(WM_CLOSE);
    capture->DestroyWindow();
    delete capture;
}

void SignalCaptureEnd() {
    if (g_pMainWnd) g_pMainWnd->ArmTimer(IDT_CAPTURE_END, kCaptureEndMs);
}

void CMainWnd::OnProgressTimerMessage(WPARAM timerId, LPARAM arm) {
    // Any program may post to this window: only the two progress timers.
    if (timerId != IDT_MARLO_PROGRESS && timerId != IDT_KIMBO_PROGRESS) return;
    if (arm)
        SetTimer(timerId, kPartnerProgressMs);
    else
        KillTimer(timerId);
}
