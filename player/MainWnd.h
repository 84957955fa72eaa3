#pragma once
// The player's one window ("Child"): a child of the client's main window
// over its tab area, holding the game browser (200) and, until the game page
// completes, the loading browser (201) on the program's own loading page. It
// talks to the client only by copy-data: it reports itself (1000) and the
// game's title (1001), passes links on (1002) and the keys Esc, F11 (1005)
// and F10 (1004); it takes the toolbar's pay (1008) and refresh (1010).

#include <windows.h>

#include <memory>

#include "framework/Wnd.h"
#include "player/Message.h"
#include "player/PlayerPage.h"
#include "player/PlayerSeams.h"
#include "portal/browser/BrowserHostEvents.h"
#include "portal/browser/WebBrowser.h"

constexpr UINT IDC_GAME_BROWSER = 200;
constexpr UINT IDC_LOADING_BROWSER = 201;
constexpr UINT_PTR IDT_PLAYER_TIP = 22;
constexpr UINT_PTR IDT_PLAYER_MINUTE = 25;
constexpr UINT_PTR IDT_PLAYER_CARD = 26;
constexpr UINT kPlayerMinuteMs = 60000;

// Where the player stands in the client's window, and what it leaves free.
constexpr int kPlayerLeft = 1;
constexpr int kPlayerTop = 86;
constexpr int kPlayerWidthMargin = 2;
constexpr int kPlayerHeightMargin = 113;

class CMainWnd : public CWnd, public IBrowserHostEvents, public IPopupOwner {
public:
    // flag "1" asks for the automatic desktop shortcut.
    CMainWnd(HWND clientWnd, const CString& url, const CString& flag,
             PlayerSeams seams = PlayerSeams::Real());
    ~CMainWnd() override;
    // Makes the window under the client's; false when it could not be made
    // (no client window, no browser): the player then has nothing to show.
    bool Create();

    BOOL PreTranslateMessage(MSG* msg) override;

    // Sends the client a command: "<prefix>,<text>", or text alone without a
    // prefix; nothing when text is empty.
    void SendToClient(ULONG_PTR code, const CString& prefix, const CString& text);
    // Hands a URL to the client to open in a web tab (1002).
    void OpenUrlInClient(const CString& url) override;

    // IPopupOwner: the tip's and the card's close, armed by the pop-ups.
    void ArmTipClose() override;
    void ArmCardClose() override;

    // IBrowserHostEvents: the game browser's events.
    void OnDocumentComplete(IDispatch* frame, const CString& url) override;
    void OnNewWindow3(IDispatch** newWindow, bool& cancel, DWORD flags, const CString& contextUrl,
                      const CString& url) override;

    // For the tests.
    CWebBrowser& GameBrowser() { return m_gameBrowser; }
    CWebBrowser& LoadingBrowser() { return m_loadingBrowser; }
    const PlayerPageInfo& PageInfo() const { return m_info; }
    int MinutesPlayed() const { return m_nMinutesPlayed; }
    bool AutoShortcut() const { return m_bAutoShortcut; }
    const CString& OwnHwndText() const { return m_strOwnHwndText; }
    bool SoundOn() const { return m_bSoundOn; }
    CMessage* TipWnd() const { return m_pTipWnd.get(); }
    CMessage* CardWnd() const { return m_pCardWnd.get(); }
    bool IsWindows7Way() const { return m_bWindows7; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    int OnCreate();
    void OnSize(int cx, int cy);
    void OnClose();
    void OnCopyData(const COPYDATASTRUCT* data);
    void OnTimer(UINT_PTR id);

    // Hooks of the player extras (desktop shortcut, newbie card, muting):
    // the commands arrive and are taken; what they do comes with that work.
    void StartShortcut();
    void ShowNewbieCard();
    // Timer 22: shows the tip with the tip text, or closes the tip shown.
    void OnTipTimer();
    // Timer 26: closes the card.
    void OnCardTimer();
    // Destroys a pop-up and frees it.
    static void EndPopup(std::unique_ptr<CMessage>& popup);
    // Flips the sound flag and mutes or unmutes this process's sound, the
    // way the system's version takes; a failed step changes no sound and
    // is not reported. Always 1.
    int ToggleMute();

private:
    HWND m_clientWnd;
    CString m_strGameUrl;
    bool m_bAutoShortcut;
    PlayerSeams m_seams;
    CWebBrowser m_gameBrowser;
    CWebBrowser m_loadingBrowser;
    PlayerPageInfo m_info;
    CString m_strOwnHwndText;
    int m_nMinutesPlayed = 0;
    bool m_bShortcutStarted = false;
    bool m_bSoundOn = true;
    bool m_bWindows7 = false;
    std::unique_ptr<CMessage> m_pTipWnd;
    std::unique_ptr<CMessage> m_pCardWnd;
    CString m_strTipText;
};

// The loading page's path: the program's folder + "bin\Cache\loading.html".
CString LoadingPagePath();
