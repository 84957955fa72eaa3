// The main window's frame: its painted buttons react to the mouse, the tab
// strip selects and closes tabs, a click elsewhere drags the window, a
// double-click on the title band maximises or restores it, and zones along
// the edges resize it. During the first run a click on the guide ends it.

#include "shell/mainwnd/MainWnd.h"

#include "framework/skin/SkinWindow.h"
#include "shell/common/ProgramFolder.h"
#include "shell/common/Settings.h"

namespace {

// The sign-in button drawn on the first-run guide picture.
constexpr RECT kGuideSignInSpot = {93, 141, 225, 184};
const wchar_t kFeedbackTitle[] = L"\u53cd\u9988\u8bba\u575b";  // "反馈论坛"
const wchar_t kFeedbackPath[] = L"/forum-287-1.html";

}  // namespace

void CMainWnd::Apply(const ButtonChange& change) {
    for (const RECT& rect : change.repaint) InvalidateRect(rect);
    if (change.action != MainButton::kNone) RunButtonAction(change.action);
}

void CMainWnd::RunButtonAction(MainButton button) {
    switch (button) {
        case MainButton::kClose:
            return OnCloseButton();
        case MainButton::kMin:
            return OnMinimizeButton();
        case MainButton::kMax:
            return OnMaximizeButton();
        case MainButton::kFeedback:
            return OnFeedback();
        case MainButton::kOption:
            return OnOptionButton();
        case MainButton::kBoss:
            return ToggleShow();
        case MainButton::kRefresh:
            return RefreshCurrentTab();
        case MainButton::kService:
            return OnMenuCustomerService();
        case MainButton::kActivate:
            return ShowActivationDialog();
        case MainButton::kPay:
            return RequestPayPage();
        case MainButton::kNewbie:
            return RequestNewbieCard();
        case MainButton::kSignIn:
            return ShowSignInDialog();
        case MainButton::kFullScreen:
            return EnterFullScreen();
        case MainButton::kRepair:
            return ShowGameRepair();
        case MainButton::kMute:
            return ToggleMute();
        case MainButton::kCapture:
            return StartScreenCapture();
        case MainButton::kAlarm:
            return StartAlarmClock();
        case MainButton::kShortcut:
            return RequestPlayerShortcut();
        case MainButton::kMarlo:
            return StartMarloBox();
        case MainButton::kKimbo:
            return StartKimboBox();
        default:
            return;
    }
}

bool CMainWnd::OnMouseMove(POINT point) {
    // The guide picture has no buttons.
    if (m_state.Num() == 0) return false;
    ButtonChange change = m_buttons.MouseMove(point);
    if (change.hit) {
        Apply(change);
    } else if (m_tabStrip.Contains(point)) {
        if (m_tabStrip.UpdateCloseHover(point)) {
            const RECT& strip = m_tabStrip.StripRect();
            InvalidateRect(RECT{strip.left, strip.top, strip.right + 20, strip.bottom});
        }
    } else {
        ClearTabCloseHover();
        Apply(m_buttons.ClearHover());
    }
    if (m_buttons.StartTracking()) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
    }
    return false;
}

bool CMainWnd::OnMouseLeave() {
    Apply(m_buttons.MouseLeave());
    return false;
}

bool CMainWnd::OnLButtonDown(POINT point) {
    ::SetFocus(m_hWnd);
    if (m_state.Num() == 0) {
        // The guide's click is the guide's alone: after the check-in it may
        // have opened, the button is up, and a drag begun now would wait
        // for the next click.
        OnGuideClick(point);
        return false;
    }

    ButtonChange change = m_buttons.Press(point);
    if (change.hit) {
        Apply(change);
    } else if (m_tabStrip.Contains(point)) {
        if (m_tabStrip.Click(point) > 0) {
            SignalActivityClose();
            LayoutTabs();
        }
    } else if (!m_bMaximized && !m_fullScreen.IsOn()) {
        // The window follows the mouse until the button is released.
        StartCaptionDrag(m_hWnd);
    }
    return false;
}

bool CMainWnd::OnLButtonUp(POINT point) {
    ButtonChange change = m_buttons.Release(point);
    if (change.hit) {
        Apply(change);
    } else if (m_tabStrip.Contains(point)) {
        const int index = m_tabStrip.ClosableTabAt(point);
        if (index >= 1) {
            CloseTab(index, m_tabStrip.Tabs()[index]);
            LayoutTabs();
            const RECT& strip = m_tabStrip.StripRect();
            InvalidateRect(RECT{strip.right, strip.top, strip.right + 150, strip.bottom});
        }
    }
    return false;
}

bool CMainWnd::OnLButtonDblClk(POINT point) {
    if (PointInRect(m_rcTitleBand, point)) {
        if (m_fullScreen.IsOn()) return true;
        OnMaximizeButton();
    }
    return false;
}

void CMainWnd::OnCloseButton() {
    SendMessage(WM_CLOSE);
}

void CMainWnd::OnMinimizeButton() {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    ClosePopups();
}

void CMainWnd::OnMaximizeButton() {
    if (m_bMaximized) {
        m_bMaximized = 0;
        SendMessage(WM_SYSCOMMAND, SC_RESTORE);
        Invalidate(FALSE);
    } else {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    }
}

void CMainWnd::OnOptionButton() {
    ShowSettingsDialog(*this);
}

void CMainWnd::OnFeedback() {
    OpenTab(GetHostUrl(HostRole::kForum, kFeedbackPath), kTabWebPage, kFeedbackTitle, 1);
}

void CMainWnd::StartAlarmClock() {
    // The alarm clock guards its own single instance.
    m_seams.shellOpen(m_state.AppDir() + kAlarmProgram, CString(), m_state.AppDir(), SW_SHOW);
}

void CMainWnd::LayoutBorderZones() {
    RECT client = {};
    GetClientRect(&client);
    m_zones = LayoutBorderZoneRects(client.right, client.bottom);
}

bool CMainWnd::OnNcHitTest(POINT screenPoint, LRESULT& hitCode) {
    if (m_bMaximized && !m_fullScreen.IsOn()) return false;
    LayoutBorderZones();
    POINT client = screenPoint;
    ::ScreenToClient(m_hWnd, &client);
    hitCode = HitTestBorderZones(m_zones, client);
    return hitCode != HTNOWHERE;
}

bool CMainWnd::OnNcLButtonDown(int hitCode, POINT screenPoint) {
    // The zones still answer the hit test in full screen (the top edge
    // brings the bar back), but the screen-sized window is not resized.
    if (m_bMaximized || m_fullScreen.IsOn()) return true;
    const int edge = SizeEdgeForHitCode(hitCode);
    if (edge == 0) return false;
    // The sizing loop runs until the button is released. Default processing
    // of the same button-down would start a second one, so it is skipped.
    SendMessage(WM_SYSCOMMAND, SC_SIZE + edge, MAKELPARAM(screenPoint.x, screenPoint.y));
    return true;
}

void CMainWnd::OnSetCursor(int hitCode) {
    if (m_fullScreen.IsOn()) return;
    ::SetCursor(::LoadCursorW(nullptr, CursorForHitCode(hitCode)));
}

void CMainWnd::OnSysCommand(UINT command) {
    if (command != SC_MAXIMIZE) return;
    // Maximised to the work area, so the taskbar stays visible.
    m_bMaximized = 1;
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    MoveWindow(work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
    Invalidate(FALSE);
}

void CMainWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize.x = kMainWidth;
    info->ptMinTrackSize.y = kMainHeight;
}

bool CMainWnd::OnSize(int cx, int cy) {
    m_nWidth = cx;
    m_nHeight = cy;
    for (const stTabItem& tab : m_tabStrip.Tabs()) {
        if (!tab.child) continue;
        const RECT rect = SizedTabWindowRect(cx, cy, m_fullScreen.IsOn(), tab.leftPanel != 0);
        ::MoveWindow(tab.child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
    }
    MoveGamesPanel(cy);
    if (cx > 0) LayoutTabs();
    LayoutTitleButtons();
    SetRoundedRegion(m_hWnd, cx, cy, 4);
    return false;
}

bool CMainWnd::OnNcMouseMove(int hitCode) {
    // In full screen the mouse at the top edge brings a slid-out bar back.
    if (m_fullScreen.ShouldSlideBarIn(hitCode == HTTOP)) SetTimer(IDT_FULLBAR_SLIDE_IN, kFullBarSlideInMs);
    return false;
}

void CMainWnd::OnGuideClick(POINT point) {
    m_state.CountLaunch();
    // The normal skin replaces the guide.
    Invalidate(TRUE);
    if (m_tabStrip.SelectFirst()) LayoutTabs();
    if (PointInRect(kGuideSignInSpot, point)) ShowSignInDialog();
}
