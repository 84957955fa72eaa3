#pragma once
// The client's one main window: caption-less, 1030 x 720 at start, drawn
// entirely from the skin pictures, with a title band, a tab strip of portal
// pages and running games, a toolbar and the content area where the tabs'
// windows stand. The application object makes it, hidden or shown, and the
// client runs as long as it lives.
//
// The window is a frame: it keeps the message switch and the methods the
// rest of the client calls by name, and owns the parts that do the work:
// the client's state (ClientState, which the client's other windows share),
// the skin pictures, the painted buttons, the tab strip, the tray icon,
// full-screen mode, the partner-box downloads, the player processes, the
// portal session, the update check, and the pop-ups and panels it opens.

#include <windows.h>

#include <functional>
#include <memory>

#include "framework/AfterEvent.h"
#include "framework/Wnd.h"
#include "framework/skin/GdiPlusImage.h"
#include "shell/host/ClientHost.h"
#include "shell/mainwnd/MainWndSeams.h"
#include "shell/host/ClientState.h"
#include "shell/fullscreen/FullScreenMode.h"
#include "shell/mainwnd/MainButtons.h"
#include "shell/host/MainSkin.h"
#include "shell/host/MainTimers.h"
#include "shell/host/MainWndLayout.h"
#include "portal/partners/PartnerBoxes.h"
#include "portal/players/PlayerProcesses.h"
#include "shell/tabs/TabStrip.h"
#include "shell/tray/TrayIcon.h"
#include "portal/update/UpdateCheck.h"
#include "shell/host/resource.h"

class CAdvWnd;
struct AdLinkRoute;
class CActive;
class CMyGame;
class CCatchScreen;
class CMainSessionHost;
class CPortalSession;

// The F10 hot key that shows and hides the main window.
constexpr int HOTKEY_TOGGLE_MAIN = 156;

// The game named on the command line, as the session was last started with it.
extern CString g_strServerId;
extern CString g_strGameId;

// The property that marks the running client's main window: a second start
// looks for it to hand its command line over.
extern const wchar_t kClientWindowProperty[];

// The window's start size, also its smallest tracking size.
constexpr int kMainWidth = 1030;
constexpr int kMainHeight = 720;

class CMainWnd : public CWnd, public IClientHost {
public:
    // windows: the application object's maker of web tabs and portal
    // dialogs; it outlives the window.
    // seams: every seam of the frame and its components.
    CMainWnd(IClientWindows& windows, MainWndSeams seams);
    ~CMainWnd() override;
    // Creates the window, hidden. False when it could not be created.
    bool Create();

    BOOL PreTranslateMessage(MSG* msg) override;

    // IClientHost.
    int OpenTab(const CString& url, int kind, const CString& title, int select) override;
    const CString& SkinFolder() const override { return m_state.SkinDir(); }
    Gdiplus::Image* DialogTitleLabels() const override { return m_skin.Image(SkinImage::kTitleBar); }
    void ArmTimer(UINT_PTR id, UINT elapseMs) override { SetTimer(id, elapseMs); }
    ClientState& State() override { return m_state; }
    HWND HostWindow() const override { return m_hWnd; }
    const ClientSeams& Seams() const override { return m_seams; }
    Gdiplus::Image* OfflinePicture() const override { return m_skin.Image(SkinImage::kNet); }
    void CallGamesPanelRefresh() override;
    void RunAfterEvent(std::function<void()> work) override;

    // The parts, for the client's code that reads them.
    const ClientState& State() const { return m_state; }
    const CMainSkin& Skin() const { return m_skin; }
    const CMainButtons& Buttons() const { return m_buttons; }
    const CTabStrip& TabStrip() const { return m_tabStrip; }
    CTabStrip& TabStrip() { return m_tabStrip; }
    const CTrayIcon& Tray() const { return m_tray; }
    const CFullScreenMode& FullScreen() const { return m_fullScreen; }
    CFullScreenMode& FullScreen() { return m_fullScreen; }
    const CPartnerBoxes& Partners() const { return m_partners; }
    CMyGame* GamesPanel() const { return m_pGamesPanel; }
    // The advertisement in the screen corner, while one is open.
    CAdvWnd* AdvertWindow() const { return m_pAdvWnd; }

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    bool IsMaximized() const { return m_bMaximized != 0; }
    const RECT& TitleBand() const { return m_rcTitleBand; }
    int HotKeyId() const { return m_nHotKeyId; }
    // Where the tab windows stand, as GetTabContentRect last found it.
    const RECT& ContentRect() const { return m_rcContent; }
    int BlinkPhase() const { return m_nBlinkPhase; }

    // Settings and state shared with the client's other windows.
    void LoadSettings();
    BOOL SetTrayIcon(DWORD message, int fill);
    BOOL DetectAutoStart();
    void ToggleShow() override;
    void OnMenuShowMain();
    void OnMenuHomePage();
    void OnMenuExit();
    void OnMenuCustomerService();

    // Skin and painting.
    void LoadSkinImages();
    void FreeSkinImages();
    void LayoutTitleButtons();
    void LayoutToolbar(int hide);
    void LayoutPromoButtons(int show);

    // Activity pop-up placement.
    void ShowActivityPopup();

    // Portal session start: game and server ids (empty: none) and whether
    // the start page opens at once.
    void StartSession(const CString& gameId, const CString& serverId, BOOL autoLogin);
    // The games panel beside the tab area, showing the user bar page.
    void OpenGamesPanel(const CString& userBarUrl);
    // The update check, once per run; the update-check code fills it.
    void StartUpdateThread();

    // Tabs.
    void AddTab(const CString& url, HWND child, const CString& title, int kind, int select, int leftPanel);
    void LayoutTabs();
    int CloseTab(int index, stTabItem tab);
    void ClearTabCloseHover();
    void GetTabContentRect();
    void RefreshCurrentTab();
    // Starts a player for a game URL; its tab arrives when the player reports
    // back. firstStart is 1 for the game the session start opens;
    // restoreSelection is the tab in front before the caller cleared the
    // selection, brought back when no player comes. False when none started.
    bool LaunchPlayer(const CString& url, int firstStart, int restoreSelection = -1);
    // Opens a game's window page as a player tab; noShow 0 shows the window first.
    void OpenGameWindow(const CString& gameId, const CString& serverId, int noShow);
    // The players started and not yet ended or closed.
    const CPlayerProcesses& Players() const { return m_players; }

    // Toolbar actions.
    void ToggleMute();
    void RequestPlayerShortcut();
    void RequestPayPage();
    void RequestNewbieCard();
    void StartScreenCapture();
    // The open screen capture, or null.
    CCatchScreen* ScreenCapture() const { return m_pCapture; }
    void ShowGameRepair();
    void ShowSignInDialog();
    void ShowActivationDialog() override;
    void ShowPortalDialog(PortalDialog dialog, const CString& url) override;
    void EnterFullScreen();
    void LeaveFullScreen() override;
    void StartMarloBox();
    void StartKimboBox();
    // Starts an installed partner box, or downloads it (MainWndPartners.cpp).
    void StartPartnerBox(PartnerBox box);
    // A partner-box download thread has ended (WM_PARTNER_DOWNLOAD_END).
    void OnPartnerDownloadEnd(PartnerBox box);

    // Portal start and pending update.
    void LaunchPendingUpdate();

    // What the timer handler asks of windows that have code of their own.
    // The advertising window (MainWndAds.cpp): made hidden with the list's
    // "url", "img" and "pos" texts (it shows itself once its page has
    // loaded); closed and deleted. A link clicked in it is followed after
    // the link's event, and then the advertisement ends.
    bool IsAdvertWindowOpen() const;
    void OpenAdvertWindow(const CString& url, const CString& img, const CString& pos);
    void CloseAdvertWindow();
    // The full-screen bar's window (MainWndAds.cpp): whether there is one;
    // shown when hidden and moved to a rectangle on screen; hidden.
    bool HasFullScreenBar() const;
    void PlaceFullScreenBar(const RECT& screenRect);
    void HideFullScreenBar();

    // Whether an advertisement's address names one not shown before on this
    // installation; a new one is remembered as "Number".
    BOOL IsNewAd(const CString& url);

protected:
    // The one place that falls back to default processing: a handler
    // returns true when it handled the message completely.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Creation and shutdown.
    int OnCreate();
    bool OnClose();
    bool OnDestroy();
    bool OnCommand(UINT id);
    LRESULT OnTrayNotify(UINT iconId, UINT mouseMessage);
    // The shell's tray came back after a restart; and the retry of a refused add.
    void OnTaskbarCreated();
    bool OnTrayRetryTimer(UINT_PTR id);
    // The session ends (log-off, shutdown): the window may never see WM_DESTROY.
    void OnEndSession(BOOL ending);
    bool OnHotKey(int id);
    void OnMove();
    BOOL OnCopyData(HWND sender, COPYDATASTRUCT* data);
    // The copy-data commands from players and a second start.
    void OnPlayerCreated(const CString& text);
    void OnPlayerTitle(const CString& text);
    // Players that ended before reporting give back the selection they cleared.
    void OnPlayerWatchTimer();
    void RestoreSelection(int index);
    bool OnShowWindow(BOOL show, UINT status);
    bool OnTimer(UINT_PTR id);
    // A partner-box thread asks for its progress timer (WM_PROGRESS_TIMER).
    void OnProgressTimerMessage(WPARAM timerId, LPARAM arm);
    // The timers' own work (MainWndTimers.cpp).
    void OnAdsTimer();
    void OnActivityTimer();
    void OnFullBarSlideInTimer();
    void OnFullBarSlideOutTimer();
    void OnSignInBlinkTimer();
    // The full-screen bar's rectangle on screen at its slide position.
    RECT FullBarScreenRect() const;
    // The update check's report arrives (WM_UPDATE_CHECK_REPORT, MainWndUpdate.cpp).
    void OnUpdateCheckReport(LPARAM ticket);
    // Follows a link clicked in the advertisement, then ends it (MainWndAds.cpp).
    void FollowAdLink(const AdLinkRoute& route, const CString& url);
    // The first change from offline to online runs the session's deferred start.
    void OnNetworkPollTimer();
    // The machine identity the session found and its "Auto" start state, where
    // the toolbar and dialogs read them. What a reply says of the account the
    // session hands over once, when it reads the reply.
    void CopySessionState();

    // Painting.
    void OnPaint();
    void PaintGuide();
    void PaintSkin(Gdiplus::Graphics& graphics);
    void PaintFrame(Gdiplus::Graphics& graphics);
    void PaintTitleButtons(Gdiplus::Graphics& graphics);
    void PaintToolbar(Gdiplus::Graphics& graphics, const stTabItem* selectedPlayer);
    void PaintPromotion(Gdiplus::Graphics& graphics);
    void PaintPromoProgress(Gdiplus::Graphics& graphics, const RECT& button, PartnerProgress progress);
    void PaintVersion(Gdiplus::Graphics& graphics);

    // Mouse and frame.
    bool OnMouseMove(POINT point);
    bool OnLButtonDown(POINT point);
    bool OnLButtonUp(POINT point);
    bool OnLButtonDblClk(POINT point);
    bool OnMouseLeave();
    bool OnNcHitTest(POINT screenPoint, LRESULT& hitCode);
    bool OnNcLButtonDown(int hitCode, POINT screenPoint);
    void OnSetCursor(int hitCode);
    void OnSysCommand(UINT command);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    bool OnSize(int cx, int cy);
    bool OnNcMouseMove(int hitCode);
    void LayoutBorderZones();
    void OnGuideClick(POINT point);
    // Repaints what a button transition changed, and runs a released button's action.
    void Apply(const ButtonChange& change);
    void RunButtonAction(MainButton button);

    // Actions of the title buttons and the alarm-clock button.
    void OnCloseButton();
    void OnMinimizeButton();
    void OnMaximizeButton();
    void OnOptionButton();
    void OnFeedback();
    void StartAlarmClock();

    void InvalidateRect(const RECT& rect, BOOL erase = FALSE) const;

    // Per-user base-info file.
    void SetUserBaseInfo();
    // The games panel beside the tab area.
    void MoveGamesPanel(int cy);
    void CloseGamesPanel();
    // The activity pop-up follows the main window; whether one is open.
    void MoveActivityPopup();
    bool IsActivityPopupOpen() const;
    // Arms the activity pop-up's close (IDT_ACTIVITY_CLOSE) when one is open.
    void SignalActivityClose();
    // Closes the activity pop-up now, when one is open.
    void ClosePopups();
    // The page title a web tab's dialog holds; empty until its page has one.
    CString GetWebTabPageTitle(HWND child) const;
    // Reloads a web tab's page.
    void RefreshWebTab(HWND child);
    // Shows the games panel beside a tab that has it, hides it otherwise.
    void ShowGamesPanel(bool show);
    // Reloads the games panel's page.
    void ReloadGamesPanel();
    // Closes the activity pop-up, when one is open.
    void CloseActivityPopup();
    // A partner-box download's progress (MainWndPartners.cpp): one repaint of
    // its promotion button, for IDT_MARLO_PROGRESS or IDT_KIMBO_PROGRESS.
    void RepaintPartnerProgress(UINT_PTR timerId);
    // Closes and deletes the screen capture, when one is open.
    void CloseScreenCapture();
    // The full-screen bar at the top of the screen: shown on entering full
    // screen (true when there is one), closed on leaving.
    bool ShowFullScreenBar();
    void CloseFullScreenBar();

private:
    IClientWindows& m_windows;
    ClientSeams m_seams;
    CaptureSeams m_captureSeams;
    SessionSeams m_sessionSeams;
    UpdateCheckSeams m_updateCheckSeams;
    ClientState m_state;
    CMainSkin m_skin;
    CMainButtons m_buttons;
    CTabStrip m_tabStrip;
    CTrayIcon m_tray;
    CFullScreenMode m_fullScreen;
    CPartnerBoxes m_partners;
    CPlayerProcesses m_players;

    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_bMaximized = 0;
    RECT m_rcTitleBand = {};
    // Window rectangle saved when entering full screen.
    RECT m_rcRestore = {};
    // Content area of the tab windows.
    RECT m_rcContent = {};
    BorderZones m_zones = {};
    // Set by the tray menu's exit so that the close really closes.
    int m_bExit = 0;
    int m_nHotKeyId = HOTKEY_TOGGLE_MAIN;
    // Sign-in button blink: sprite row and phase.
    int m_nBlinkCount = 0;
    int m_nBlinkPhase = 1;
    HICON m_hIconMain = nullptr;
    HICON m_hIconTray = nullptr;
    CAdvWnd* m_pAdvWnd = nullptr;
    CActive* m_pActivity = nullptr;
    // The activity pop-up or the activation dialog has been shown in this run.
    int m_bActivityShown = 0;
    // Set only while the panel's window lives (it deletes itself with it).
    CMyGame* m_pGamesPanel = nullptr;
    CCatchScreen* m_pCapture = nullptr;
    // The portal session, from StartSession on; it knows whether the update
    // thread and the advertisement timer have been started.
    std::unique_ptr<CMainSessionHost> m_sessionHost;
    std::unique_ptr<CPortalSession> m_session;
    // The update check runs once per run, and stops when this object goes.
    bool m_bUpdateCheckStarted = false;
    UpdateCheckStop m_updateCheckStop;
    // Works of event handlers, due once their events have returned.
    AfterEventQueue m_afterEvent;
};

// Runs the settings box over the host's window.
void ShowSettingsDialog(IClientHost& host);
