// The main window's frame: its painted buttons react to the mouse, the tab
// strip selects and closes tabs, a click elsewhere drags the window, a
// double-click on the title band maximises or restores it, and zones along
// the edges resize it. During the first run a click on the guide ends it.

#include "shell/MainWnd.h"
#include "shell/common/IniFile.h"
#include "shell/common/Settings.h"
#include "shell/common/ShellOpen.h"

namespace {

// The sign-in button drawn on the first-run guide picture.
constexpr RECT kGuideSignInSpot = {93, 141, 225, 184};
const wchar_t kFeedbackTitle[] = L"\u53cd\u9988\u8bba\u575b";  // "反馈论坛"
const wchar_t kFeedbackPath[] = L"/forum-287-1.html";

}  // namespace

// The table is rebuilt for each mouse message and its entries point straight at this window's
// rectangles and states, so writing through an entry changes the window itself. Order matters:
// HitButton takes the first match. The last two entries share kButtonNone, so code that must tell
// them apart compares the rectangle's address.
std::vector<CMainWnd::PaintedButton> CMainWnd::ButtonsInHitOrder() {
    return {
        {kButtonClose, &m_rcClose, &m_nStateClose, &CMainWnd::OnCloseButton},
        {kButtonMin, &m_rcMin, &m_nStateMin, &CMainWnd::OnMinimizeButton},
        {kButtonMax, &m_rcMax, &m_nStateMax, &CMainWnd::OnMaximizeButton},
        {kButtonFeedback, &m_rcFeedback, &m_nStateFeedback, &CMainWnd::OnFeedback},
        {kButtonOption, &m_rcOption, &m_nStateOption, &CMainWnd::OnOptionButton},
        {kButtonBoss, &m_rcBoss, &m_nStateBoss, &CMainWnd::ToggleShow},
        {kButtonRefresh, &m_rcRefresh, &m_nStateRefresh, &CMainWnd::RefreshCurrentTab},
        {kButtonService, &m_rcService, &m_nStateService, &CMainWnd::OnMenuCustomerService},
        {kButtonActivate, &m_rcActivate, &m_nStateActivate, &CMainWnd::ShowActivationDialog},
        {kButtonPay, &m_rcPay, &m_nStatePay, &CMainWnd::RequestPayPage},
        {kButtonNewbie, &m_rcNewbie, &m_nStateNewbie, &CMainWnd::RequestNewbieCard},
        {kButtonSignIn, &m_rcSignIn, &m_nStateSignIn, &CMainWnd::ShowSignInDialog},
        {kButtonFullScreen, &m_rcFullScreen, &m_nStateFullScreen, &CMainWnd::EnterFullScreen},
        {kButtonRepair, &m_rcRepair, &m_nStateRepair, &CMainWnd::ShowGameRepair},
        {kButtonMute, &m_rcMute, &m_nStateMute, &CMainWnd::ToggleMute},
        {kButtonCapture, &m_rcCapture, &m_nStateCapture, &CMainWnd::StartScreenCapture},
        {kButtonAlarm, &m_rcAlarm, &m_nStateAlarm, &CMainWnd::StartAlarmClock},
        {kButtonShortcut, &m_rcShortcut, &m_nStateShortcut, &CMainWnd::RequestPlayerShortcut},
        {kButtonNone, &m_rcMarlo, &m_nStateMarlo, &CMainWnd::StartMarloBox},
        {kButtonNone, &m_rcKimbo, &m_nStateKimbo, &CMainWnd::StartKimboBox},
    };
}

// The result points into the caller's vector, so that vector must outlive it; callers keep it in a
// local. Buttons whose rectangle the layout code has hidden are skipped and can't be hovered,
// pressed or triggered.
const CMainWnd::PaintedButton* CMainWnd::HitButton(const std::vector<PaintedButton>& buttons,
                                                   POINT point) const {
    for (const PaintedButton& button : buttons) {
        if (!IsHiddenRect(*button.rect) && PointInRect(*button.rect, point)) return &button;
    }
    return nullptr;
}

// Button states run 0 normal, 1 hovered, 2 pressed. This handler only moves a button from 0 to 1;
// OnLButtonDown takes it from 1 to 2, and OnLButtonUp acts on 2.
void CMainWnd::OnMouseMove(UINT, POINT point) {
    // The guide picture has no buttons.
    if (m_nNum == 0) {
        Default();
        return;
    }
    std::vector<PaintedButton> buttons = ButtonsInHitOrder();
    const PaintedButton* hit = HitButton(buttons, point);
    if (hit && hit->id != kButtonNone) {
        // A button already hovered or pressed keeps its state.
        if (*hit->state == 0) {
            *hit->state = 1;
            // The id must be set before UpdateHover, which returns every button in its tables
            // except this one to 0. That is how moving straight from one button to its neighbour
            // clears the first.
            m_nHoverId = hit->id;
            UpdateHover();
        }
    } else if (hit) {
        // The two promotion buttons hover in turn.
        const bool marlo = hit->rect == &m_rcMarlo;
        int& self = marlo ? m_nStateMarlo : m_nStateKimbo;
        int& other = marlo ? m_nStateKimbo : m_nStateMarlo;
        // These two are missing from UpdateHover's tables, so each clears the other here. A state
        // other than 0 is left alone, which keeps a pressed button pressed while the mouse moves
        // inside it.
        if (self == 0) {
            self = 1;
            other = 0;
            InvalidateRect(m_rcMarlo);
            InvalidateRect(m_rcKimbo);
        }
    } else if (PointInRect(m_rcTabStrip, point)) {
        // Every tab is visited, because leaving one close box for another changes two flags: the
        // old one drops to 0 and the new one rises to 1. The strip is repainted once, and only if
        // a flag changed.
        bool changed = false;
        for (stTabItem& tab : m_tabs) {
            int closeHover = 0;
            if (PointInRect(TabRect(tab.x, tab.width), point)) {
                closeHover = PointInRect(TabCloseBoxRect(tab.x, tab.width), point) ? 1 : 0;
            }
            if (tab.closeHover != closeHover) {
                tab.closeHover = closeHover;
                changed = true;
            }
        }
        if (changed) {
            InvalidateRect(
                RECT{m_rcTabStrip.left, m_rcTabStrip.top, m_rcTabStrip.right + 20, m_rcTabStrip.bottom});
        }
    } else {
        ClearTabCloseHover();
        m_nHoverId = kButtonNone;
        UpdateHover();
        ClearPromoHover();
    }
    // Windows drops a TME_LEAVE request once it has posted the leave message. The flag avoids
    // asking again on every move, and OnMouseLeave clears it so that the next move asks anew.
    if (!m_bTrackingMouse) {
        m_bTrackingMouse = 1;
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
    }
    Default();
}

// Clears hover but never sets it: the caller has already put the hovered button's state to 1. With
// m_nHoverId at kButtonNone every button in both tables returns to 0. A new painted button needs
// an entry here as well as in ButtonsInHitOrder, or its hover would stay on.
void CMainWnd::UpdateHover() {
    const struct {
        int id;
        int* state;
        const RECT* rect;
    } title[] =
        {
            {kButtonMin, &m_nStateMin, &m_rcMin},       {kButtonMax, &m_nStateMax, &m_rcMax},
            {kButtonClose, &m_nStateClose, &m_rcClose}, {kButtonOption, &m_nStateOption, &m_rcOption},
            {kButtonBoss, &m_nStateBoss, &m_rcBoss},    {kButtonFeedback, &m_nStateFeedback, &m_rcFeedback},
        },
      toolbar[] = {
          {kButtonRepair, &m_nStateRepair, &m_rcRepair},
          {kButtonRefresh, &m_nStateRefresh, &m_rcRefresh},
          {kButtonService, &m_nStateService, &m_rcService},
          {kButtonMute, &m_nStateMute, &m_rcMute},
          {kButtonShortcut, &m_nStateShortcut, &m_rcShortcut},
          {kButtonActivate, &m_nStateActivate, &m_rcActivate},
          {kButtonFullScreen, &m_nStateFullScreen, &m_rcFullScreen},
          {kButtonPay, &m_nStatePay, &m_rcPay},
          {kButtonNewbie, &m_nStateNewbie, &m_rcNewbie},
          {kButtonSignIn, &m_nStateSignIn, &m_rcSignIn},
          {kButtonCapture, &m_nStateCapture, &m_rcCapture},
          {kButtonAlarm, &m_nStateAlarm, &m_rcAlarm},
      };
    // A pressed button that is no longer the hovered one also drops from 2 to 0, so a later
    // release over it does nothing.
    for (const auto& button : title) {
        if (button.id != m_nHoverId) *button.state = 0;
    }
    for (const auto& button : title) InvalidateRect(*button.rect);
    for (const auto& button : toolbar) {
        if (button.id != m_nHoverId) *button.state = 0;
    }
    for (const auto& button : toolbar) InvalidateRect(*button.rect);
}

void CMainWnd::ClearPromoHover() {
    m_nStateMarlo = 0;
    m_nStateKimbo = 0;
    InvalidateRect(m_rcMarlo);
    InvalidateRect(m_rcKimbo);
}

void CMainWnd::OnMouseLeave() {
    if (m_bTrackingMouse) {
        m_nHoverId = kButtonNone;
        UpdateHover();
        m_bTrackingMouse = 0;
        ClearPromoHover();
    }
    Default();
}

void CMainWnd::OnLButtonDown(UINT, POINT point) {
    ::SetFocus(m_hWnd);
    // The click is not used up by the guide: handling carries on below with m_nNum now at 1, so
    // the same click can also land on a tab.
    if (m_nNum == 0) OnGuideClick(point);

    std::vector<PaintedButton> buttons = ButtonsInHitOrder();
    const PaintedButton* hit = HitButton(buttons, point);
    if (hit) {
        // Only a hovered button can be pressed.
        if (*hit->state == 1) {
            *hit->state = 2;
            InvalidateRect(*hit->rect);
        }
    } else if (PointInRect(m_rcTabStrip, point)) {
        // One pass both selects and deselects. With tab 0 selected, a click on tab 2 clears tab 0,
        // records deselected = 0 and selects tab 2. A click on the tab already selected changes
        // nothing. The undo below restores a single index, so it relies on at most one tab being
        // selected.
        bool newlySelected = false;
        int deselected = -1;
        for (size_t index = 0; index < m_tabs.size(); ++index) {
            stTabItem& tab = m_tabs[index];
            const bool inTab = PointInRect(TabRect(tab.x, tab.width), point);
            if (inTab && !tab.selected) {
                SignalActivityClose();
                tab.selected = 1;
                newlySelected = true;
            } else if (!inTab && tab.selected) {
                tab.selected = 0;
                deselected = static_cast<int>(index);
            }
        }
        if (newlySelected) {
            LayoutTabs();
        } else if (deselected >= 0) {
            // A click between or after the tabs keeps the selection.
            m_tabs[deselected].selected = 1;
        }
    } else if (!m_bMaximized && !m_bFullScreen) {
        // The window follows the mouse until the button is released.
        SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    }
    Default();
}

// A press on a tab's close box has already selected that tab in OnLButtonDown; the release here
// closes it.
void CMainWnd::OnLButtonUp(UINT, POINT point) {
    std::vector<PaintedButton> buttons = ButtonsInHitOrder();
    const PaintedButton* hit = HitButton(buttons, point);
    if (hit) {
        // Only a button pressed here acts: moving off a pressed button
        // returned it to normal and cancelled it.
        if (*hit->state == 2) {
            *hit->state = 0;
            // The state is reset and the repaint queued before the action runs, because actions
            // such as OnCloseButton send their message synchronously and the button would look
            // pressed meanwhile. The state goes to 0 even with the mouse still over the button;
            // the next move makes it hovered again.
            InvalidateRect(*hit->rect);
            (this->*hit->action)();
        }
    } else if (PointInRect(m_rcTabStrip, point)) {
        for (size_t index = 0; index < m_tabs.size(); ++index) {
            const stTabItem& tab = m_tabs[index];
            if (!PointInRect(TabRect(tab.x, tab.width), point) ||
                !PointInRect(TabCloseBoxRect(tab.x, tab.width), point)) {
                continue;
            }
            // The game-centre tab is never closed.
            if (index >= 1) {
                CloseTab(static_cast<int>(index), tab);
                LayoutTabs();
                InvalidateRect(RECT{m_rcTabStrip.right, m_rcTabStrip.top, m_rcTabStrip.right + 150,
                                    m_rcTabStrip.bottom});
            }
            // The loop stops at the first close box hit, so neither the index nor the tab
            // reference is used after CloseTab has run. For tab 0 the click just ends here.
            break;
        }
    }
    Default();
}

void CMainWnd::OnLButtonDblClk(UINT, POINT point) {
    if (PointInRect(m_rcTitleBand, point)) {
        if (m_bFullScreen) return;
        if (m_bMaximized) {
            // OnSysCommand sets this flag on SC_MAXIMIZE but doesn't clear it on SC_RESTORE, so
            // whoever restores must clear it. It goes first because SendMessage resizes the window
            // before returning, and hit tests and painting read the flag.
            m_bMaximized = 0;
            SendMessage(WM_SYSCOMMAND, SC_RESTORE);
            Invalidate(FALSE);
        } else {
            SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
        }
    }
    Default();
}

void CMainWnd::OnCloseButton() {
    SendMessage(WM_CLOSE);
}

// Minimising leaves m_bMaximized as it was, so a maximised window still counts as maximised when
// it comes back.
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
    ShowSettingsDialog();
}

void CMainWnd::OnFeedback() {
    OpenTab(GetHostUrl(HostRole::kForum, kFeedbackPath), kTabWebPage, kFeedbackTitle, 1);
}

void CMainWnd::StartAlarmClock() {
    // The alarm clock guards its own single instance.
    ShellOpen(m_strAppDir + L"Velalarm.exe", nullptr, m_strAppDir, SW_SHOW);
}

void CMainWnd::LayoutBorderZones() {
    RECT client = {};
    GetClientRect(&client);
    m_zones = LayoutBorderZoneRects(client.right, client.bottom);
}

// The zones are computed afresh for each hit test, so they match the current client size. A
// maximised window has no sizing edges, but full screen keeps the zones even when maximised:
// OnNcMouseMove needs the HTTOP code to bring the bar back.
LRESULT CMainWnd::OnNcHitTest(POINT screenPoint) {
    if (!m_bMaximized || m_bFullScreen) {
        LayoutBorderZones();
        POINT client = screenPoint;
        ::ScreenToClient(m_hWnd, &client);
        int code = HitTestBorderZones(m_zones, client);
        if (code != HTNOWHERE) return code;
    }
    return Default();
}

// Hit codes that are not sizing edges give 0 and take the default path. Otherwise the edge number
// is added to SC_SIZE (0xF000): edge 1 sends 0xF001, which sizes from the left.
LRESULT CMainWnd::OnNcLButtonDown(int hitCode, POINT screenPoint) {
    if (m_bMaximized) return 0;
    const int edge = SizeEdgeForHitCode(hitCode);
    if (edge == 0) return Default();
    // The sizing loop runs until the button is released. Default processing
    // of the same button-down would start a second one, so it is skipped.
    SendMessage(WM_SYSCOMMAND, SC_SIZE + edge, MAKELPARAM(screenPoint.x, screenPoint.y));
    return 0;
}

BOOL CMainWnd::OnSetCursor(HWND, int hitCode, UINT) {
    if (m_bFullScreen) return FALSE;
    ::SetCursor(::LoadCursorW(nullptr, CursorForHitCode(hitCode)));
    return FALSE;
}

LRESULT CMainWnd::OnSysCommand(UINT command) {
    // Default processing goes first because it performs the maximise and places the window itself;
    // a move made before it would be overwritten.
    LRESULT result = Default();
    if (command == SC_MAXIMIZE) {
        // Maximised to the work area, so the taskbar stays visible.
        m_bMaximized = 1;
        // This is the primary monitor's work area. With a 1920 by 1080 screen and a 40-pixel
        // taskbar at the bottom it is 0, 0, 1920, 1040. MoveWindow wants a width and height, hence
        // the subtractions.
        RECT work = {};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        MoveWindow(work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
        Invalidate(FALSE);
    }
    return result;
}

void CMainWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
    Default();
    info->ptMinTrackSize.x = kMainWidth;
    info->ptMinTrackSize.y = kMainHeight;
}

// The new size is stored first, since LayoutTitleButtons reads m_nWidth and m_nHeight rather than
// taking arguments.
void CMainWnd::OnSize(UINT, int cx, int cy) {
    m_nWidth = cx;
    m_nHeight = cy;
    for (const stTabItem& tab : m_tabs) {
        if (!tab.child) continue;
        // 231 clears the games panel, which starts at 1 and is 230 wide. In a 1000-pixel window
        // such a child is 1000 - 231 - 2 = 767 wide and ends at 998, leaving the side line at 999
        // visible. Vertically, 113 is the 86 above the content plus the 27 of the bottom band.
        const int x = tab.leftPanel ? 231 : 1;
        const int y = m_bFullScreen ? 2 : 86;
        const int height = m_bFullScreen ? cy - 2 : cy - 113;
        ::MoveWindow(tab.child, x, y, cx - x - 2, height, FALSE);
    }
    MoveGamesPanel(cy);
    // A minimised window reports a width of 0, and the tabs keep their last layout then.
    if (cx > 0) LayoutTabs();
    LayoutTitleButtons();
    // Rounded corners; the system owns the region from here on.
    ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, cx + 1, cy + 1, 4, 4), TRUE);
    Default();
}

// The HTTOP code reaches this handler in full screen because OnNcHitTest still tests the zones
// there. A negative m_nFullBarPos marks the bar as slid out.
void CMainWnd::OnNcMouseMove(int hitCode) {
    // In full screen the mouse at the top edge brings a slid-out bar back.
    if (m_bFullScreen && hitCode == HTTOP && m_nFullBarPos < 0) SetTimer(IDT_FULLBAR_SLIDE_IN, 80);
}

void CMainWnd::OnGuideClick(POINT point) {
    // Moving m_nNum off 0 is what ends the guide: OnPaint and OnMouseMove test it. It must change
    // before the repaint is asked for, or the guide could be drawn again.
    m_nNum += 1;
    // The normal skin replaces the guide.
    Invalidate(TRUE);
    if (!m_tabs.empty()) {
        m_tabs[0].selected = 1;
        LayoutTabs();
    }
    if (PointInRect(kGuideSignInSpot, point)) ShowSignInDialog();
    // The value written is the raised count, 1 after the first click on the guide.
    CIniFile(m_strIniPath).WriteInt(L"num", m_nNum);
}
