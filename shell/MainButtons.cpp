/*
 * Turns pointer positions into button states and tells the caller what to redraw and which action
 * to run; nothing is drawn or run here. The rectangles come from the three setters, and MouseMove,
 * Press and Release look the point up in them through HitTest. A click needs those calls in that
 * order: the state goes from 0 (normal) to 1 (hovered), to 2 (pressed) and back to 0. Title and
 * toolbar buttons share one hover id, m_nHoverId, while the two promotion buttons are switched
 * against each other directly.
 */
#include "shell/MainButtons.h"

#include "framework/skin/GdiPlusImage.h"

namespace {

// Indexed by the numeric value of MainButton, so the entries must stay in the order of that enum.
// kButtonNone stands for a button without a hover id.
constexpr int kHoverIds[kMainButtonCount] = {
    kButtonClose,   kButtonMin,     kButtonMax,        kButtonFeedback, kButtonOption,
    kButtonBoss,    kButtonRefresh, kButtonService,    kButtonActivate, kButtonPay,
    kButtonNewbie,  kButtonSignIn,  kButtonFullScreen, kButtonRepair,   kButtonMute,
    kButtonCapture, kButtonAlarm,   kButtonShortcut,   kButtonNone,     kButtonNone,
};

// UpdateHover walks this group and the next one. A button left out of both would keep its hover
// there and not be repainted.
constexpr MainButton kTitleButtons[] = {MainButton::kMin,    MainButton::kMax,  MainButton::kClose,
                                        MainButton::kOption, MainButton::kBoss, MainButton::kFeedback};
constexpr MainButton kToolbarButtons[] = {
    MainButton::kRepair,   MainButton::kRefresh,  MainButton::kService,    MainButton::kMute,
    MainButton::kShortcut, MainButton::kActivate, MainButton::kFullScreen, MainButton::kPay,
    MainButton::kNewbie,   MainButton::kSignIn,   MainButton::kCapture,    MainButton::kAlarm,
};

bool IsPromo(MainButton button) {
    return button == MainButton::kMarlo || button == MainButton::kKimbo;
}

}  // namespace

int HoverIdOf(MainButton button) {
    const int index = static_cast<int>(button);
    // A value below 0 or from kMainButtonCount up gives kButtonNone instead of reading outside the
    // table.
    return index >= 0 && index < kMainButtonCount ? kHoverIds[index] : kButtonNone;
}

void CMainButtons::SetTitleRects(const TitleButtonRects& r) {
    m_rects[Index(MainButton::kFeedback)] = r.feedback;
    m_rects[Index(MainButton::kOption)] = r.option;
    m_rects[Index(MainButton::kMin)] = r.min;
    m_rects[Index(MainButton::kMax)] = r.max;
    m_rects[Index(MainButton::kClose)] = r.close;
    m_rects[Index(MainButton::kBoss)] = r.boss;
}

void CMainButtons::SetToolbarRects(const ToolbarRects& r) {
    m_rects[Index(MainButton::kActivate)] = r.activate;
    m_rects[Index(MainButton::kRefresh)] = r.refresh;
    m_rects[Index(MainButton::kPay)] = r.pay;
    m_rects[Index(MainButton::kService)] = r.service;
    m_rects[Index(MainButton::kNewbie)] = r.newbie;
    m_rects[Index(MainButton::kSignIn)] = r.signIn;
    m_rects[Index(MainButton::kFullScreen)] = r.fullScreen;
    m_rects[Index(MainButton::kRepair)] = r.repair;
    m_rects[Index(MainButton::kMute)] = r.mute;
    m_rects[Index(MainButton::kCapture)] = r.capture;
    m_rects[Index(MainButton::kAlarm)] = r.alarm;
    m_rects[Index(MainButton::kShortcut)] = r.shortcut;
}

void CMainButtons::SetPromoRects(const PromoRects& r) {
    m_rcPromoArea = r.area;
    m_rects[Index(MainButton::kMarlo)] = r.marlo;
    m_rects[Index(MainButton::kKimbo)] = r.kimbo;
}

void CMainButtons::HidePromo() {
    // A hidden rectangle makes HitTest skip both buttons; their states are left as they are.
    m_rcPromoArea = m_rects[Index(MainButton::kMarlo)] = m_rects[Index(MainButton::kKimbo)] = HiddenRect();
}

MainButton CMainButtons::HitTest(POINT point) const {
    // Where rectangles overlap, the button with the lowest enum value wins.
    for (int index = 0; index < kMainButtonCount; ++index) {
        const RECT& rect = m_rects[index];
        if (!IsHiddenRect(rect) && PointInRect(rect, point)) return static_cast<MainButton>(index);
    }
    return MainButton::kNone;
}

ButtonChange CMainButtons::MouseMove(POINT point) {
    ButtonChange change;
    const MainButton hit = HitTest(point);
    // A move over no button leaves an existing hover in place; dropping it takes ClearHover or
    // MouseLeave.
    if (hit == MainButton::kNone) return change;
    change.hit = true;
    int& state = m_states[Index(hit)];
    if (IsPromo(hit)) {
        // The two promotion buttons hover in turn.
        int& other = m_states[Index(hit == MainButton::kMarlo ? MainButton::kKimbo : MainButton::kMarlo)];
        if (state == 0) {
            state = 1;
            other = 0;
            change.repaint.push_back(Rect(MainButton::kMarlo));
            change.repaint.push_back(Rect(MainButton::kKimbo));
        }
    } else if (state == 0) {
        // A button already hovered or pressed keeps its state.
        state = 1;
        // Must be set before UpdateHover, which compares against it. With kMin pressed (2), moving
        // onto kMax makes kMax 1 and kMin 0, so a release on kMax finds no 2 and runs nothing.
        m_nHoverId = HoverIdOf(hit);
        UpdateHover(change);
    }
    return change;
}

ButtonChange CMainButtons::Press(POINT point) {
    ButtonChange change;
    const MainButton hit = HitTest(point);
    if (hit == MainButton::kNone) return change;
    change.hit = true;
    // Only a hovered button can be pressed.
    if (m_states[Index(hit)] == 1) {
        m_states[Index(hit)] = 2;
        change.repaint.push_back(Rect(hit));
    }
    return change;
}

ButtonChange CMainButtons::Release(POINT point) {
    ButtonChange change;
    const MainButton hit = HitTest(point);
    if (hit == MainButton::kNone) return change;
    change.hit = true;
    // Only a button pressed here acts: moving off a pressed button returned
    // it to normal and cancelled it.
    if (m_states[Index(hit)] == 2) {
        // Goes to normal although the pointer is still there; the next MouseMove makes it hovered
        // again.
        m_states[Index(hit)] = 0;
        change.repaint.push_back(Rect(hit));
        change.action = hit;
    }
    return change;
}

ButtonChange CMainButtons::ClearHover() {
    ButtonChange change;
    m_nHoverId = kButtonNone;
    UpdateHover(change);
    ClearPromoHover(change);
    return change;
}

bool CMainButtons::StartTracking() {
    // True only for the first call until MouseLeave clears the flag, so the caller can request the
    // leave notice once per stay.
    if (m_bTrackingMouse) return false;
    m_bTrackingMouse = 1;
    return true;
}

ButtonChange CMainButtons::MouseLeave() {
    ButtonChange change;
    if (!m_bTrackingMouse) return change;
    m_nHoverId = kButtonNone;
    UpdateHover(change);
    m_bTrackingMouse = 0;
    ClearPromoHover(change);
    return change;
}

void CMainButtons::UpdateHover(ButtonChange& change) {
    // The arrays hold 6 and 12 buttons; copying them into vectors gives both one type, so a single
    // loop serves them.
    for (const auto& group :
         {std::vector<MainButton>(std::begin(kTitleButtons), std::end(kTitleButtons)),
          std::vector<MainButton>(std::begin(kToolbarButtons), std::end(kToolbarButtons))}) {
        for (MainButton button : group) {
            if (HoverIdOf(button) != m_nHoverId) m_states[Index(button)] = 0;
        }
        // Both groups are queued whole, 18 rectangles a call, whether or not a state changed.
        for (MainButton button : group) change.repaint.push_back(Rect(button));
    }
}

// The promotion buttons are in neither group of UpdateHover, so ClearHover and MouseLeave reset
// them here.
void CMainButtons::ClearPromoHover(ButtonChange& change) {
    m_states[Index(MainButton::kMarlo)] = 0;
    m_states[Index(MainButton::kKimbo)] = 0;
    change.repaint.push_back(Rect(MainButton::kMarlo));
    change.repaint.push_back(Rect(MainButton::kKimbo));
}
