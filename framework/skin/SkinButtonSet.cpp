/*
 * Holds the state of a window's painted buttons and turns mouse events into row changes. An event
 * looks up the button under the point, changes rows through SetRow, which notes a rectangle to
 * repaint only when a shown button's row really changes, and returns the outcome for the caller to
 * apply. m_lastLit remembers the last lit button by group, apart from the rows. A button that acts
 * after a press needs a move, a press and a release in that order, because a press takes hold only
 * on the hover row.
 */
#include "framework/skin/SkinButtonSet.h"

#include "framework/skin/GdiPlusImage.h"

namespace {

// Also what Rect returns by reference for an unknown id, so it has to outlive the call.
const RECT kNoRect = {-1, -1, -1, -1};

// A pressed button counts as lit too, so a kWhileLit button still acts on the release of a shown
// press.
bool IsLit(int row) {
    return row != kRowNormal;
}

}  // namespace

CSkinButtonSet::CSkinButtonSet(const SkinButton* table, size_t count) {
    for (size_t i = 0; i < count; ++i) Add(table[i].id, table[i].kind, kNoRect);
}

void CSkinButtonSet::Add(int id, const SkinButtonKind& kind, const RECT& rect, int row) {
    m_buttons.push_back(Button{id, kind, rect, row});
}

// Notes nothing to repaint: the caller has to redraw the old and new places itself. An unknown id
// is ignored.
void CSkinButtonSet::SetRect(int id, const RECT& rect) {
    if (Button* button = Find(id)) button->rect = rect;
}

// The reference points into m_buttons, so a later Add can invalidate it.
const RECT& CSkinButtonSet::Rect(int id) const {
    const Button* button = Find(id);
    return button ? button->rect : kNoRect;
}

int CSkinButtonSet::Row(int id) const {
    const Button* button = Find(id);
    return button ? button->row : kRowNormal;
}

int CSkinButtonSet::HoverId(int group) const {
    for (const auto& lastLit : m_lastLit) {
        if (lastLit.first == group) return lastLit.second;
    }
    return 0;
}

int CSkinButtonSet::HitTest(POINT point) const {
    for (const Button& button : m_buttons) {
        if (button.kind.acts == SkinActs::kNever || IsHiddenRect(button.rect)) continue;
        // Where buttons overlap, the one added first wins. PtInRect leaves out the right and
        // bottom edges: a rectangle from 0 to 10 holds 9 but not 10.
        if (::PtInRect(&button.rect, point)) return button.id;
    }
    return 0;
}

// When the mouse jumps from a lit button to another of its group, the outcome lists the new
// button's rectangle, then the old one's. A kLitAlone button left this way stays lit until the
// mouse is off every button.
SkinButtonOutcome CSkinButtonSet::MouseMove(POINT point) {
    Button* hit = Hit(point);
    if (!hit) return MoveOffAll();
    SkinButtonOutcome outcome;
    // A button already lit or pressed keeps its state.
    if (IsLit(hit->row)) return outcome;
    SetRow(*hit, kRowHover, outcome);
    ResetGroup(*hit, outcome);
    return outcome;
}

SkinButtonOutcome CSkinButtonSet::ButtonDown(POINT point) {
    SkinButtonOutcome outcome;
    Button* hit = Hit(point);
    // Only a lit button can be pressed.
    if (hit && hit->kind.press == SkinPress::kShown && hit->row == kRowHover)
        SetRow(*hit, kRowPressed, outcome);
    return outcome;
}

// After a shown press the button is normal although the mouse is still over it, and the next move
// lights it again. HoverId keeps its id meanwhile.
SkinButtonOutcome CSkinButtonSet::ButtonUp(POINT point) {
    SkinButtonOutcome outcome;
    Button* hit = Hit(point);
    if (!hit) return outcome;
    // Read before the press is ended below, as the decision to act depends on the row at the
    // moment of release.
    const int row = hit->row;
    bool acts = false;
    switch (hit->kind.acts) {
        case SkinActs::kOnAnyRelease:
            acts = true;
            break;
        case SkinActs::kWhileLit:
            acts = IsLit(row);
            break;
        case SkinActs::kAfterPress:
            acts = row == kRowPressed;
            break;
        case SkinActs::kNever:
            break;
    }
    // The release ends a press, whether or not the button acts on it.
    if (row == kRowPressed) SetRow(*hit, kRowNormal, outcome);
    if (acts) outcome.action = hit->id;
    return outcome;
}

SkinButtonOutcome CSkinButtonSet::MouseLeave() {
    return MoveOffAll();
}

SkinButtonOutcome CSkinButtonSet::ToNormal(int id) {
    SkinButtonOutcome outcome;
    Button* button = Find(id);
    if (!button || button->kind.acts == SkinActs::kNever) return outcome;
    // Without this HoverId would still name the button. The entry stays with id 0, which reads the
    // same as no entry.
    for (auto& lastLit : m_lastLit) {
        if (lastLit.second == id) lastLit.second = 0;
    }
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
    // Setting the same row again must not cause a repaint, or every mouse move off the buttons
    // would redraw them.
    if (button.row == row) return;
    button.row = row;
    if (!IsHiddenRect(button.rect)) outcome.repaint.push_back(button.rect);
}

void CSkinButtonSet::ResetGroup(const Button& lit, SkinButtonOutcome& outcome) {
    const int group = lit.kind.group;
    if (group == kLitAlone) return;
    for (Button& button : m_buttons) {
        // The lit button is told apart by address, so it keeps the hover row just given to it.
        if (&button != &lit && button.kind.group == group) SetRow(button, kRowNormal, outcome);
    }
    for (auto& lastLit : m_lastLit) {
        if (lastLit.first == group) {
            lastLit.second = lit.id;
            return;
        }
    }
    // Reached when the group has no entry yet, so there is at most one for each group.
    m_lastLit.emplace_back(group, lit.id);
}

SkinButtonOutcome CSkinButtonSet::MoveOffAll() {
    SkinButtonOutcome outcome;
    m_lastLit.clear();
    for (Button& button : m_buttons) {
        // Fixed-row pictures are passed over, since they must keep the row they were added with.
        if (button.kind.acts != SkinActs::kNever) SetRow(button, kRowNormal, outcome);
    }
    return outcome;
}
