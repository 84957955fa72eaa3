// The main window's timer handler: the network poll and its deferred start,
// the advertisement fetch, the signals of pop-ups that want to be closed,
// the full-screen bar's slide, the partner downloads' progress and the
// sign-in button's blink. The windows with code of their own (advertising
// window, full-screen bar, activity pop-up) are reached through the frame's
// methods for them.
//
// A signal timer runs at 100 ms or less: none stays armed at that pace while
// its handler only waits; it is killed or set back to its long period.

#include "shell/ads/AdvLogic.h"
#include "shell/capture/CatchScreen.h"
#include "shell/mainwnd/MainWnd.h"
#include "portal/signin/SignInBlink.h"
#include "shell/common/IniFile.h"
#include "shell/common/Settings.h"
#include "shell/net/WebDownload.h"

namespace {

// The partner downloads' progress is repainted twice a second.
constexpr UINT kPartnerProgressMs = 500;
constexpr UINT kFullBarSlideOutMs = 80;
const wchar_t kAdListPath[] = L"/box/ads/boxAccess.aspx";
// The settings key of the last advertisement shown.
const wchar_t kAdNumberKey[] = L"Number";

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
        case IDT_ADS:
            OnAdsTimer();
            return true;
        case IDT_ACTIVITY:
            OnActivityTimer();
            return true;
        case IDT_ACTIVITY_CLOSE:
            KillTimer(IDT_ACTIVITY_CLOSE);
            if (IsActivityPopupOpen()) CloseActivityPopup();
            return true;
        case IDT_LEAVE_FULLSCREEN:
            KillTimer(IDT_LEAVE_FULLSCREEN);
            LeaveFullScreen();
            return true;
        case IDT_FULLBAR_HIDE:
            KillTimer(IDT_FULLBAR_HIDE);
            if (HasFullScreenBar() && !m_fullScreen.BarHovered())
                SetTimer(IDT_FULLBAR_SLIDE_OUT, kFullBarSlideOutMs);
            return true;
        case IDT_FULLBAR_SLIDE_IN:
            OnFullBarSlideInTimer();
            return true;
        case IDT_FULLBAR_SLIDE_OUT:
            OnFullBarSlideOutTimer();
            return true;
        case IDT_CAPTURE_END:
            KillTimer(IDT_CAPTURE_END);
            CloseScreenCapture();
            return true;
        case IDT_MARLO_PROGRESS:
        case IDT_KIMBO_PROGRESS:
            RepaintPartnerProgress(id);
            return true;
        case IDT_SIGNIN_BLINK:
            OnSignInBlinkTimer();
            return true;
        default:
            return false;
    }
}

void CMainWnd::OnAdsTimer() {
    // An open advertising window goes first, online or not: its close
    // signal must not keep firing while the network is down.
    if (IsAdvertWindowOpen()) {
        KillTimer(IDT_ADS);
        CloseAdvertWindow();
        SetTimer(IDT_ADS, kAdsMs);
        return;
    }
    // Offline, or no advertisement now: tried again after the long period
    // (re-armed, so that a 100 ms signal with nothing to close stops).
    if (!m_state.IsOnline()) {
        SetTimer(IDT_ADS, kAdsMs);
        return;
    }
    const CString listUrl = ReadHostBase(m_state.IniPath(), HostRole::kAds) + kAdListPath;
    const AdList list = ReadAdList(FetchToCacheWithin(listUrl, &m_state, kAdListLimits));
    // Only a web page can be an advertisement.
    if (list.url.IsEmpty() || !IsShowableAdPage(list.url)) {
        SetTimer(IDT_ADS, kAdsMs);
        return;
    }
    // New or not, the fetch ends here until an advertising window closes.
    KillTimer(IDT_ADS);
    if (IsNewAd(list.url)) OpenAdvertWindow(list.url, list.img, list.pos);
}

BOOL CMainWnd::IsNewAd(const CString& url) {
    const CString identity = AdIdentity(url);
    CIniFile settings(m_state.IniPath());
    // kAdNumberKey holds the identity as the profile functions keep it (blanks
    // and quotes around it gone), so that is what the new one is held to.
    if (CIniFile::StoredForm(identity) == settings.ReadString(kAdNumberKey, L"")) return FALSE;
    settings.WriteString(kAdNumberKey, identity);
    return TRUE;
}

void CMainWnd::OnActivityTimer() {
    // In full screen, or while a web page is in front, the pop-up waits for
    // a game; at the long period, also when its 100 ms signal arrived.
    bool webPageInFront = false;
    for (const stTabItem& tab : m_tabStrip.Tabs()) {
        if (tab.kind != kTabPlayer && tab.child && (::GetWindowLongW(tab.child, GWL_STYLE) & WS_VISIBLE))
            webPageInFront = true;
    }
    if (m_fullScreen.IsOn() || webPageInFront) {
        SetTimer(IDT_ACTIVITY, kActivityDelayMs);
        return;
    }
    KillTimer(IDT_ACTIVITY);
    // The pop-up's action button: the pop-up makes way for the activation dialog.
    if (IsActivityPopupOpen()) {
        CloseActivityPopup();
        ShowActivationDialog();
        return;
    }
    ShowActivityPopup();
}

RECT CMainWnd::FullBarScreenRect() const {
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    return m_fullScreen.BarRect(m_nWidth, window.top);
}

void CMainWnd::OnFullBarSlideInTimer() {
    if (!HasFullScreenBar()) {
        KillTimer(IDT_FULLBAR_SLIDE_IN);
        return;
    }
    if (m_fullScreen.SlideInStep()) {
        PlaceFullScreenBar(FullBarScreenRect());
        return;
    }
    KillTimer(IDT_FULLBAR_SLIDE_IN);
    // The bar's hover stands as the bar reported it: slid in under a
    // resting pointer it was hovered on the way and hears no new move, so
    // clearing it here would slide it out under the pointer. The pointer's
    // leaving clears it (and starts a new wait).
    SetTimer(IDT_FULLBAR_HIDE, kFullBarHideMs);
}

void CMainWnd::OnFullBarSlideOutTimer() {
    if (!HasFullScreenBar()) {
        KillTimer(IDT_FULLBAR_SLIDE_OUT);
        return;
    }
    if (m_fullScreen.SlideOutStep()) {
        PlaceFullScreenBar(FullBarScreenRect());
        return;
    }
    KillTimer(IDT_FULLBAR_SLIDE_OUT);
    HideFullScreenBar();
}

void CMainWnd::OnSignInBlinkTimer() {
    const RECT& button = m_buttons.Rect(MainButton::kSignIn);
    // A hidden button (checked in today) has nothing to blink: the timer
    // stops until a game is brought to the front again.
    if (button.right - button.left < 2 || button.bottom - button.top < 2) {
        KillTimer(IDT_SIGNIN_BLINK);
        m_nBlinkPhase = 1;
        return;
    }
    const SignInBlinkTick tick = NextSignInBlink(m_nBlinkCount, m_nBlinkPhase);
    m_nBlinkCount = tick.count;
    m_nBlinkPhase = tick.phase;
    if (tick.rearmMs) {
        KillTimer(IDT_SIGNIN_BLINK);
        SetTimer(IDT_SIGNIN_BLINK, tick.rearmMs);
    }
    InvalidateRect(button);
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

void CMainWnd::OnProgressTimerMessage(WPARAM timerId, LPARAM arm) {
    // Any program may post to this window: only the two progress timers.
    if (timerId != IDT_MARLO_PROGRESS && timerId != IDT_KIMBO_PROGRESS) return;
    if (arm)
        SetTimer(timerId, kPartnerProgressMs);
    else
        KillTimer(timerId);
}
