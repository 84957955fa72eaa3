#include "framework/skin/SkinButtonSet.h"

#include "framework/skin/GdiPlusImage.h"

namespace {

const RECT kNoRect = {-1, -1, -1, -1};

bool TakesPress(SkinButtonKind kind) {
    return kind == SkinButtonKind::kPress || kind == SkinButtonKind::kPromotion ||
           kind == SkinButtonKind::kPressActOnRelease;
}

// Buttons of one group light in turn: hovering one returns the others of
// its group to normal. 0: a kind that lights beside any other.
int HoverGroup(SkinButtonKind kind) {
    switch (kind) {
        case SkinButtonKind::kPress:
            return 1;
        case SkinButtonKind::kPromotion:
            return 2;
        case SkinButtonKind::kActWhileSoleHovered:
        case SkinButtonKind::kActOnReleaseSoleHovered:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

void CSkinButtonSet::Add(int id, SkinButtonKind kind, const RECT& rect, int row) {
    m_buttons.push_back(Button{id, kind, rect, row});
}

void CSkinButtonSet::SetRect(int id, const RECT& rect) {
    if (Button* button = Find(id)) button->rect = rect;
}

const RECT& CSkinButtonSet::Rect(int id) const {
    const Button* button = Find(id);
    return button ? button->rect : kNoRect;
}

int CSkinButtonSet::Row(int id) const {
    const Button* button = Find(id);
    return button ? button->row : kRowNormal;
}

int CSkinButtonSet::HitTest(POINT point) const {
    for (const Button& button : m_buttons) {
        if (button.kind == SkinButtonKind::kFixedRow || IsHiddenRect(button.rect)) continue;
        if (::PtInRect(&button.rect, point)) return button.id;
    }
    return 0;
}

SkinButtonOutcome CSkinButtonSet::MouseMove(POINT point) {
    Button* hit = Hit(point);
    if (!hit) return MoveOffAll();
    SkinButtonOutcome outcome;
    // A button already hovered or pressed keeps its state.
    if (hit->row != kRowNormal) return outcome;
    SetRow(*hit, kRowHover, outcome);
    if (hit->kind == SkinButtonKind::kPress) m_hoverId = hit->id;
    ResetGroup(*hit, outcome);
    return outcome;
}

SkinButtonOutcome CSkinButtonSet::ButtonDown(POINT point) {
    SkinButtonOutcome outcome;
    Button* hit = Hit(point);
    // Only a hovered button can be pressed.
    if (hit && TakesPress(hit->kind) && hit->row == kRowHover) SetRow(*hit, kRowPressed, outcome);
    return outcome;
}

SkinButtonOutcome CSkinButtonSet::ButtonUp(POINT point) {
    SkinButtonOutcome outcome;
    Button* hit = Hit(point);
    if (!hit) return outcome;
    switch (hit->kind) {
        case SkinButtonKind::kPress:
        case SkinButtonKind::kPromotion:
            // Only a button pressed here acts.
            if (hit->row == kRowPressed) {
                SetRow(*hit, kRowNormal, outcome);
                outcome.action = hit->id;
            }
            break;
        case SkinButtonKind::kActOnRelease:
        case SkinButtonKind::kActOnReleaseSoleHovered:
            outcome.action = hit->id;
            break;
        case SkinButtonKind::kPressActOnRelease:
            if (hit->row == kRowPressed) SetRow(*hit, kRowNormal, outcome);
            outcome.action = hit->id;
            break;
        case SkinButtonKind::kActWhileHovered:
        case SkinButtonKind::kActWhileSoleHovered:
            if (hit->row == kRowHover) outcome.action = hit->id;
            break;
        case SkinButtonKind::kFixedRow:
            break;
    }
    return outcome;
}

SkinButtonOutcome CSkinButtonSet::MouseLeave() {
    return MoveOffAll();
}

SkinButtonOutcome CSkinButtonSet::ToNormal(int id) {
    SkinButtonOutcome outcome;
    Button* button = Find(id);
    if (!button || button->kind == SkinButtonKind::kFixedRow) return outcome;
    if (m_hoverId == id) m_hoverId = 0;
    SetRow(*button, kRowNormal, outcome);
    return outcome;
}

void CSkinButtonSet::Draw(Gdiplus::Graphics& graphics, int id, Gdiplus::Image* image, int rowHeight) const {
    if (const Button* button = Find(id)) DrawSpriteRow(graphics, image, button->row, rowHeight, button->rect);
}

CSkinButtonSet::Button* CSkinButtonSet::Find(int id) {
    for (Button& button : m_buttons) {
        if (button.id == id) return &button;
    }
    return nullptr;
}

const CSkinButtonSet::Button* CSkinButtonSet::Find(int id) const {
    return const_cast<CSkinButtonSet*>(this)->Find(id);
}

CSkinButtonSet::Button* CSkinButtonSet::Hit(POINT point) {
    const int id = HitTest(point);
    return id != 0 ? Find(id) : nullptr;
}

void CSkinButtonSet::SetRow(Button& button, int row, SkinButtonOutcome& outcome) {
    if (button.row == row) return;
    button.row = row;
    if (!IsHiddenRect(button.rect)) outcome.repaint.push_back(button.rect);
}

void CSkinButtonSet::ResetGroup(const Button& keep, SkinButtonOutcome& outcome) {
    const int group = HoverGroup(keep.kind);
    if (group == 0) return;
    for (Button& button : m_buttons) {
        if (&button != &keep && HoverGroup(button.kind) == group) SetRow(button, kRowNormal, outcome);
    }
}

SkinButtonOutcome CSkinButtonSet::MoveOffAll() {
    SkinButtonOutcome outcome;
    m_hoverId = 0;
    for (Button& button : m_buttons) {
        if (button.kind != SkinButtonKind::kFixedRow) SetRow(button, kRowNormal, outcome);
    }
    return outcome;
}
