/*
 * Shows a pop-up that rises from below the screen to announce a due task and offers to open the
 * lobby. OnInitDialog fetches its track and starts a timer, whose ticks in WindowProc move the
 * window up. Both buttons end in a posted WM_CLOSE, and OnClose then releases what the pop-up
 * holds and destroys it. The images come from the main dialog, so PaintPopup draws nothing without
 * one.
 */
#include "alarm/TipMsg.h"

#include <utility>

#include "alarm/TipPlacement.h"
#include "alarm/VelalarmDlg.h"
#include "alarm/resource.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/SkinFrame.h"

namespace {
enum { kCloseButton = 1, kLobbyButton = 2 };
// The two light in turn.
constexpr SkinButton kButtons[] = {
    {kCloseButton, {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn}},
    {kLobbyButton, {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn}},
};
// Counts up so that each pop-up gets a timer id of its own, which WindowProc compares with wParam.
int g_nTipTimerId = 10;

// The family is made first because the font is built from it; both are kept together in the
// result.
SkinFont SimSun(float points, int style = Gdiplus::FontStyleRegular) {
    SkinFont font;
    font.family = std::make_unique<Gdiplus::FontFamily>(kFaceSimSun);
    font.font = std::make_unique<Gdiplus::Font>(font.family.get(), points, style, Gdiplus::UnitPoint);
    return font;
}

}  // namespace

CTipMsg::CTipMsg(const CString& task, CVelalarmDlg* mainDlg, int slot, std::unique_ptr<CClockSound> sound)
    : CSkinPopup(IDD_TIP_MSG),
      m_pMainDlg(mainDlg),
      m_nSlot(slot),
      m_sound(std::move(sound)),
      m_strTask(CutTipTask(task)) {
    m_buttons = CSkinButtonSet(kButtons);
    m_buttons.SetRect(kCloseButton, RECT{kTipWidth - 24, 10, kTipWidth - 8, 26});
    // PaintPopup writes the button's caption at fixed coordinates inside this rectangle, so the
    // two must be moved together.
    m_buttons.SetRect(kLobbyButton, RECT{200, 136, 289, 162});
}

BOOL CTipMsg::OnInitDialog() {
    int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    TipTrack track = GetTipTrack(screenWidth, screenHeight, m_nSlot);
    m_nX = track.x;
    m_nCurTop = track.firstTop;
    m_nTargetTop = track.targetTop;
    m_nRestTop = track.restTop;
    SetShape(kTipWidth, kTipHeight, 2, false);
    // The top edge starts at the screen's height, just out of sight below it.
    PlaceTopmost(m_nX, screenHeight);
    m_nTimerId = g_nTipTimerId++;
    SetTimer(m_nTimerId, 10);
    m_font = SimSun(11);
    m_smallFont = SimSun(10);
    m_boldFont = SimSun(12, Gdiplus::FontStyleBold);
    return TRUE;
}

LRESULT CTipMsg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_TIMER:
            // Places first, then steps: from 700 with a target of 600 the window is put at 700,
            // 690 and so on to 610, where it stays. Later ticks change nothing, and the timer runs
            // until OnClose.
            if (static_cast<int>(wParam) == m_nTimerId && m_nCurTop > m_nTargetTop) {
                PlaceTopmost(m_nX, m_nCurTop);
                m_nCurTop -= 10;
            }
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        default:
            return CSkinPopup::WindowProc(msg, wParam, lParam);
    }
}

void CTipMsg::OnButtonAction(int id) {
    // Posted: closing destroys and frees this object, which must not happen
    // while the mouse's handler still runs on it.
    if (id == kCloseButton) PostMessage(WM_CLOSE);
    if (id == kLobbyButton) OnLobby();
}

void CTipMsg::OnLobby() {
    // The start may show the shell's own box, whose loop can close and free
    // this pop-up (its close button, the tray's exit): the main dialog
    // starts the client once this click has returned, and the pop-up's
    // close is a post, dropped when its window is gone by then.
    if (m_pMainDlg) {
        // The lambda captures this copy, not the pop-up, which may be freed before it runs.
        CVelalarmDlg* mainDlg = m_pMainDlg;
        mainDlg->RunAfterEvent([mainDlg] { mainDlg->OpenLobby(); });
    }
    PostMessage(WM_CLOSE);
}

void CTipMsg::OnClose() {
    // More than one WM_CLOSE can be queued, for example by clicks on both buttons; only the first
    // is acted on.
    if (m_bClosing) return;
    m_bClosing = true;
    if (m_pMainDlg) m_pMainDlg->RemoveTip(this);
    KillTimer(m_nTimerId);
    if (m_sound) m_sound->Close();
    // Comes last, because it can free this object.
    DestroyWindow();
}

void CTipMsg::PaintPopup(Gdiplus::Graphics& graphics) {
    if (!m_pMainDlg) return;
    const AlarmSkinImages& skin = m_pMainDlg->Skin();
    DrawSkinFrame(graphics, skin.frame.get(), kTipWidth, kTipHeight);
    Gdiplus::SolidBrush body{Gdiplus::Color(0xFFFAFAFA)};
    // The body leaves a 2-pixel rim at the sides and bottom and starts at 32, below the title; the
    // text and pictures that follow are drawn over it.
    graphics.FillRectangle(&body, 2, 32, kTipWidth - 4, kTipHeight - 34);
    DrawImageScaled(graphics, skin.icon.get(), 14, 10, 16, 16);
    DrawSkinText(graphics, kVelalarmTitle, m_font, 30, 10, 0xFFE0FFFF);
    m_buttons.Draw(graphics, kCloseButton, skin.close.get(), 16);
    m_buttons.Draw(graphics, kLobbyButton, skin.button.get(), 26);
    DrawImagePart(graphics, skin.clock.get(), 70, 40, 58, 54, 0, 108, 58, 54);
    DrawSkinText(graphics, L"时间到啦!!!", m_boldFont, 135, 60, 0xFF215779);
    CString line;
    line.Format(L"快来完成【%s】任务吧!", m_strTask.GetString());
    DrawSkinText(graphics, line, m_smallFont, 58, 107, 0xFF303030);
    DrawSkinText(graphics, L"打开大厅", m_font, 213, 142, 0xFFE0FFFF);
}
