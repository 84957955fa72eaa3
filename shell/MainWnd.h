#pragma once
// The client's one main window: caption-less, 1030 x 720 at start, drawn
// entirely from the skin pictures, with a title band, a tab strip, a
// toolbar and the area where web tabs and player windows live. Created
// hidden by the application object; every other window of the client
// reaches it through g_pMainWnd.
//
// The implementation is spread over a few files by concern:
//   MainWnd.cpp        creation, settings, tray icon and menu, hot key,
//                      auto start, keys, close and destroy
//   MainWndPaint.cpp   skin pictures, layout of the painted buttons, painting
//   MainWndMouse.cpp   painted buttons, tab strip clicks, drag, resize zones,
//                      maximise, the first-run guide
//   MainWndTabs.cpp    tabs and toolbar actions
//   MainWndTimers.cpp  the timer handler
//   MainWndPortal.cpp  the portal session, player processes, updates and
//                      partner boxes

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <memory>
#include <vector>

#include "framework/skin/GdiPlusImage.h"
#include "framework/Wnd.h"
#include "shell/MainWndLayout.h"
#include "shell/TabItem.h"
#include "shell/resource.h"

class CAdvWnd;
class CActive;
class CFullDlg;
class CMyGame;
class CCatchScreen;

// The tray icon's callback message.
constexpr UINT WM_TRAYNOTIFY = 0x464;
// The F10 hot key that shows and hides the main window.
constexpr int HOTKEY_TOGGLE_MAIN = 156;

// Timers of the main window.
enum MainTimerId : UINT_PTR {
    IDT_NETWORK_POLL = 1,
    IDT_TAB_REPAINT = 2,
    IDT_ADS = 3,
    IDT_ACTIVITY = 4,
    IDT_ACTIVITY_CLOSE = 5,
    IDT_LEAVE_FULLSCREEN = 6,
    IDT_FULLBAR_HIDE = 7,
    IDT_FULLBAR_SLIDE_IN = 8,
    IDT_FULLBAR_SLIDE_OUT = 9,
    IDT_CAPTURE_END = 11,
    IDT_MARLO_PROGRESS = 1000,
    IDT_KIMBO_PROGRESS = 1001,
    IDT_SIGNIN_BLINK = 1002,
};

// The window's start size, also its smallest tracking size.
constexpr int kMainWidth = 1030;
constexpr int kMainHeight = 720;

class CMainWnd : public CWnd {
public:
    // Creates the window, hidden.
    CMainWnd();
    ~CMainWnd() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // Settings and state shared with the client's other windows.
    void LoadSettings();
    BOOL SetTrayIcon(DWORD message, int fill);
    BOOL DetectAutoStart();
    void ToggleShow();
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

    // Tabs.
    int OpenTab(const CString& url, int kind, const CString& title, int select);
    void AddTab(const CString& url, HWND child, const CString& title, int kind, int select, int leftPanel);
    void LayoutTabs();
    int CloseTab(int index, stTabItem tab);
    void ClearTabCloseHover();
    void GetTabContentRect();
    void RefreshCurrentTab();

    // Toolbar actions.
    void ToggleMute();
    void RequestPlayerShortcut();
    void RequestPayPage();
    void RequestNewbieCard();
    void StartScreenCapture();
    void ShowGameRepair();
    void ShowSignInDialog();
    void ShowActivationDialog();
    void EnterFullScreen();
    void LeaveFullScreen();
    void StartMarloBox();
    void StartKimboBox();

    // Portal start and pending update.
    void LaunchPendingUpdate();

    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_bMaximized = 0;
    int m_bFullScreen = 0;

    // The skin pictures, one per file; null when a file is missing.
    ImagePtr m_imgMin, m_imgOption, m_imgMax, m_imgClose, m_imgBottom, m_imgBoss, m_imgRightBottom,
        m_imgTitleBg, m_imgLogo, m_imgShade, m_imgTab, m_imgTabClose, m_imgFirstTip, m_imgWerwre,
        m_imgFeedback, m_imgFree, m_imgToolBtn2, m_imgSubBar, m_imgToolbar, m_imgFirst, m_imgPc, m_imgSmall,
        m_imgProgressThin, m_imgMaxNormal, m_imgTop, m_imgNet, m_imgToolBtn, m_imgTitleBar;

    RECT m_rcMin = {}, m_rcClose = {}, m_rcTitleBand = {}, m_rcOption = {}, m_rcMax = {}, m_rcBoss = {};
    RECT m_rcTabStrip = {109, 22, 0, 50};
    RECT m_rcRestore = {};
    RECT m_rcContent = {};
    RECT m_rcFeedback = {};
    RECT m_rcRepair = {}, m_rcRefresh = {}, m_rcService = {}, m_rcCapture = {}, m_rcMute = {},
         m_rcShortcut = {}, m_rcActivate = {}, m_rcPay = {}, m_rcNewbie = {}, m_rcSignIn = {},
         m_rcFullScreen = {}, m_rcPromoArea = {}, m_rcMarlo = {}, m_rcKimbo = {}, m_rcAlarm = {};
    BorderZones m_zones = {};

    int m_nStateMin = 0, m_nStateClose = 0, m_nStateOption = 0, m_nStateMax = 0, m_nStateFeedback = 0,
        m_nStateBoss = 0, m_nStateRepair = 0, m_nStateRefresh = 0, m_nStateService = 0, m_nStateMute = 0,
        m_nStateShortcut = 0, m_nStateActivate = 0, m_nStatePay = 0, m_nStateNewbie = 0, m_nStateSignIn = 0,
        m_nStateFullScreen = 0;
    // Row of the promotion area picture: always its second row.
    int m_nStatePromoArea = 1;
    int m_nStateMarlo = 0, m_nStateKimbo = 0, m_nStateAlarm = 0, m_nStateCapture = 0;

    std::vector<stTabItem> m_tabs;
    int m_nTabCount = 0;
    int m_nOtherTabWidth = 0;

    int m_nHotKeyId = HOTKEY_TOGGLE_MAIN;
    int m_bTrackingMouse = 0;
    int m_bTipPc = 1;
    int m_bTipFlash = 1;
    int m_nBlinkCount = 0;
    int m_nBlinkPhase = 1;
    int m_bExit = 0;
    int m_nCloseType = 0;
    int m_bAutoStart = 0;
    CString m_strUid;
    CString m_strSuid;
    CString m_strRunKeyName;
    // Launch counter; 0 on the first run, which shows the guide picture.
    // The update check's thread writes it.
    std::atomic<int> m_nNum{0};
    // Written by worker threads after their network checks.
    std::atomic<int> m_bOnline{0};
    CString m_strAppDir;
    CString m_strSkinDir;
    CString m_strFileVersion;
    CString m_strExePath;
    CString m_strUserName;
    CString m_strMac;
    CString m_strHwToken;
    int m_nHoverId = kButtonNone;
    HICON m_hIconMain = nullptr;
    HICON m_hIconTray = nullptr;
    UINT_PTR m_idNetworkPoll = IDT_NETWORK_POLL;
    std::unique_ptr<Gdiplus::Font> m_pFont;
    std::unique_ptr<Gdiplus::FontFamily> m_pFontFamily;
    std::unique_ptr<Gdiplus::StringFormat> m_pStringFormat;
    int m_bFallbackFont = 0;
    NOTIFYICONDATAW m_nid = {};
    CAdvWnd* m_pAdvWnd = nullptr;
    UINT_PTR m_idAds = IDT_ADS;
    CActive* m_pActivity = nullptr;
    UINT_PTR m_idActivity = IDT_ACTIVITY;
    UINT_PTR m_idActivityClose = IDT_ACTIVITY_CLOSE;
    int m_bActivityShown = 0;
    UINT_PTR m_idTabRepaint = IDT_TAB_REPAINT;
    int m_nFullBarPos = 0;
    int m_nFullBarLimit = 0;
    UINT_PTR m_idFullBarSlideIn = IDT_FULLBAR_SLIDE_IN;
    UINT_PTR m_idFullBarSlideOut = IDT_FULLBAR_SLIDE_OUT;
    UINT_PTR m_idFullBarHide = IDT_FULLBAR_HIDE;
    UINT_PTR m_idLeaveFullScreen = IDT_LEAVE_FULLSCREEN;
    CFullDlg* m_pFullBar = nullptr;
    int m_bFullBarHover = 0;
    CMyGame* m_pGamesPanel = nullptr;
    CCatchScreen* m_pCapture = nullptr;
    UINT_PTR m_idCaptureEnd = IDT_CAPTURE_END;
    CString m_strIniPath;
    int m_bDeferredStartDone = 0;
    int m_bSignInDone = 0;
    int m_bAccountBound = 0;
    int m_bAutoLogin = 1;
    int m_bMacChanged = 0;
    HANDLE m_hMarloThread = nullptr;
    HANDLE m_hKimboThread = nullptr;
    // Partner-box download progress, written by the download threads.
    std::atomic<int> m_nMarloTotal{0};
    std::atomic<int> m_nKimboTotal{0};
    std::atomic<int> m_nMarloDone{0};
    std::atomic<int> m_nKimboDone{0};

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Creation and shutdown.
    int OnCreate(CREATESTRUCTW* create);
    void OnClose();
    void OnDestroy();
    void OnCommand(UINT id);
    LRESULT OnTrayNotify(UINT iconId, UINT mouseMessage);
    void OnHotKey(int id);
    void OnMove();
    BOOL OnCopyData(HWND sender, COPYDATASTRUCT* data);
    void OnShowWindow(BOOL show, UINT status);
    void OnTimer(UINT_PTR id);

    // Painting.
    void OnPaint();
    void PaintGuide();
    void PaintSkin(Gdiplus::Graphics& graphics);
    void PaintFrame(Gdiplus::Graphics& graphics);
    void PaintTitleButtons(Gdiplus::Graphics& graphics);
    bool PaintTabs(Gdiplus::Graphics& graphics, const stTabItem** selectedPlayer);
    void PaintToolbar(Gdiplus::Graphics& graphics, const stTabItem* selectedPlayer);
    void PaintPromotion(Gdiplus::Graphics& graphics);
    void PaintPromoProgress(Gdiplus::Graphics& graphics, const RECT& button, int done, int total);
    void PaintVersion(Gdiplus::Graphics& graphics);
    CString GetTabText(const stTabItem& tab) const;

    // Mouse and frame.
    void OnMouseMove(UINT flags, POINT point);
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnLButtonDblClk(UINT flags, POINT point);
    void OnMouseLeave();
    LRESULT OnNcHitTest(POINT screenPoint);
    LRESULT OnNcLButtonDown(int hitCode, POINT screenPoint);
    BOOL OnSetCursor(HWND hwnd, int hitCode, UINT message);
    LRESULT OnSysCommand(UINT command);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnSize(UINT type, int cx, int cy);
    void OnNcMouseMove(int hitCode);
    void UpdateHover();
    void LayoutBorderZones();
    void OnGuideClick(POINT point);
    void ClearPromoHover();

    // Actions of the title buttons and the alarm-clock button.
    void OnCloseButton();
    void OnMinimizeButton();
    void OnMaximizeButton();
    void OnOptionButton();
    void OnFeedback();
    void StartAlarmClock();

    // A painted button of the window: its hover id (0 for the promotion
    // buttons, which have none), rectangle, state and action on release.
    struct PaintedButton {
        int id;
        RECT* rect;
        int* state;
        void (CMainWnd::*action)();
    };
    // The buttons in the order a point is tested against them.
    std::vector<PaintedButton> ButtonsInHitOrder();
    // The first button whose rectangle holds the point, or null.
    const PaintedButton* HitButton(const std::vector<PaintedButton>& buttons, POINT point) const;
    void InvalidateRect(const RECT& rect, BOOL erase = FALSE) const;

    // Per-user base-info file.
    void SetUserBaseInfo();
    // The games panel beside the tab area.
    void MoveGamesPanel(int cy);
    void CloseGamesPanel();
    // The activity pop-up follows the main window.
    void MoveActivityPopup();
    // The page title a web tab's dialog holds; empty until its page has one.
    CString GetWebTabPageTitle(HWND child) const;
};

// The one main window; set in OnCreate and never cleared.
extern CMainWnd* g_pMainWnd;

// Write or delete the Run value that starts the client at log-on.
void EnableAutoStart();
void DisableAutoStart();

// The network-alive check; the result is also stored in the main window.
BOOL CheckNetwork();

// Activity pop-up signals.
void SignalActivityClose();
void ClosePopups();

// Asks the games panel page to reload its data.
void RefreshGamesPanel();

// Runs the settings box.
void ShowSettingsDialog();
