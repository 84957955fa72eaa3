// The player window's extras on the client's toolbar: the desktop shortcut
// back to the game (1006), the newbie card (1007) and muting (1009), with
// the timers that show and close their pop-ups.
#include "player/AudioSession.h"
#include "player/Hook.h"
#include "player/MainWnd.h"
#include "player/resource.h"

namespace {

constexpr UINT kTipShowMs = 1000;
constexpr UINT kTipCloseMs = 200;
constexpr UINT kCardCloseMs = 100;

RECT ScreenRect(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return rect;
}

}  // namespace

void CMainWnd::StartShortcut() {
    m_bShortcutStarted = true;
}

void CMainWnd::ShowNewbieCard() {
    // One card at a time: m_pCardWnd stays set until OnCardTimer frees it, so a repeated command
    // does nothing meanwhile.
    if (m_pCardWnd) return;
    m_pCardWnd = std::make_unique<CMessage>(*this, this);
    m_pCardWnd->SetLayout(ScreenRect(m_hWnd), kStyleCard, CString(), 1);
    // The ids must be in place before Create, because the dialog's initialisation already requests
    // the card with them.
    m_pCardWnd->SetCardIds(m_info.gameId, m_info.cardFid);
    if (!m_pCardWnd->Create(IDD_PLAYER_MESSAGE, this)) {
        m_pCardWnd.reset();
        return;
    }
    m_pCardWnd->ShowWindow(SW_SHOW);
}

void CMainWnd::EndPopup(std::unique_ptr<CMessage>& popup) {
    if (!popup) return;
    if (popup->IsWindow()) popup->DestroyWindow();
    popup.reset();
}

void CMainWnd::OnTipTimer() {
    KillTimer(IDT_PLAYER_TIP);
    // The same timer opens and ends the tip: with none shown it makes one and rearms for 1000 ms,
    // and the next tick finds that tip and closes it.
    if (m_pTipWnd) {
        EndPopup(m_pTipWnd);
        return;
    }
    auto tip = std::make_unique<CMessage>(*this, this);
    tip->SetLayout(ScreenRect(m_hWnd), kStyleTip, m_strTipText, 1);
    if (!tip->Create(IDD_PLAYER_MESSAGE, this)) return;
    tip->ShowWindow(SW_SHOW);
    m_pTipWnd = std::move(tip);
    SetTimer(IDT_PLAYER_TIP, kTipShowMs);
}

void CMainWnd::OnCardTimer() {
    KillTimer(IDT_PLAYER_CARD);
    EndPopup(m_pCardWnd);
}

void CMainWnd::ArmTipClose() {
    // Reusing the id replaces the pending 1000 ms wait. The short delay also lets the pop-up's own
    // handler return before its object is destroyed.
    SetTimer(IDT_PLAYER_TIP, kTipCloseMs);
}

void CMainWnd::ArmCardClose() {
    SetTimer(IDT_PLAYER_CARD, kCardCloseMs);
}

int CMainWnd::ToggleMute() {
    m_bSoundOn = !m_bSoundOn;
    const bool mute = !m_bSoundOn;
    if (m_bWindows7) {
        // The flag starts true, so the first toggle mutes and opens the session before the mute is
        // set.
        if (mute) OpenAudioSession();
        SetSessionMute(mute ? TRUE : FALSE);
    } else if (mute) {
        if (GetHook().Install()) GetHook().Enable();
    } else {
        GetHook().Disable();
    }
    return 1;
}
