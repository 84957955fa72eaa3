#pragma once
// The main window's painted buttons (title band, toolbar, promotion) as one
// skin-layer button set (CSkinButtonSet): their rectangles, their states
// (0 normal, 1 hover, 2 pressed) and the hovered id, with the window's rules
// as plain transitions. A transition says which rectangles to repaint and,
// on release, which button acts; the window does the repainting and acting.
//
// The rules: a button under the mouse turns hover and becomes the hover id;
// all other title and toolbar buttons turn normal. Only a hovered button can
// be pressed, and only a pressed button acts, on release over it. The two
// promotion buttons have no hover id and switch each other off.

#include <windows.h>

#include <vector>

#include "framework/skin/SkinButtonSet.h"
#include "shell/host/MainWndLayout.h"

// The buttons in the order a point is tested against them.
enum class MainButton {
    kClose,
    kMin,
    kMax,
    kFeedback,
    kOption,
    kBoss,
    kRefresh,
    kService,
    kActivate,
    kPay,
    kNewbie,
    kSignIn,
    kFullScreen,
    kRepair,
    kMute,
    kCapture,
    kAlarm,
    kShortcut,
    kMarlo,
    kKimbo,
    kCount,
    kNone = kCount
};
constexpr int kMainButtonCount = static_cast<int>(MainButton::kCount);

// The hover id of a button (kButtonNone for the promotion buttons).
int HoverIdOf(MainButton button);

struct ButtonChange {
    bool hit = false;                       // a button holds the point
    MainButton action = MainButton::kNone;  // released after a press on it: act
    std::vector<RECT> repaint;              // rectangles whose look changed
};

class CMainButtons {
public:
    CMainButtons();

    void SetTitleRects(const TitleButtonRects& rects);
    void SetToolbarRects(const ToolbarRects& rects);
    void SetPromoRects(const PromoRects& rects);
    // Hides the promotion area and its buttons.
    void HidePromo();

    // The first visible button holding the point, or kNone.
    MainButton HitTest(POINT point) const;

    // Mouse over the point; hit is false (and nothing changes) when no button
    // holds it: the window then looks at the tab strip, and clears the hover
    // when nothing is there.
    ButtonChange MouseMove(POINT point);
    ButtonChange Press(POINT point);
    ButtonChange Release(POINT point);
    // Nothing under the mouse any more: no hover id, every button normal.
    ButtonChange ClearHover();
    // Leave tracking: armed by the first move (true when it needs arming),
    // ended by the leave message.
    bool StartTracking();
    ButtonChange MouseLeave();

    const RECT& Rect(MainButton button) const;
    int State(MainButton button) const;
    int HoverId() const { return m_set.HoverId(kLitInTurn); }
    bool TrackingMouse() const { return m_bTrackingMouse != 0; }
    const RECT& PromoAreaRect() const;
    // Row of the promotion area picture: always its second row.
    int PromoAreaRow() const;

    // Draws a button's sprite row at its rectangle.
    void Draw(Gdiplus::Graphics& graphics, MainButton button, Gdiplus::Image* image, int rowHeight) const;

private:
    ButtonChange Change(const SkinButtonOutcome& outcome, bool hit) const;

    CSkinButtonSet m_set;
    int m_bTrackingMouse = 0;
};
