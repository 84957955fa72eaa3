#pragma once
// Painted buttons of the skinned windows as plain state: each button has a
// rectangle and a state row (normal, hover, pressed) that picks the row of
// its sprite picture. Mouse events are pure transitions of the set; each
// returns what changed, and the window applies it (repaints the rectangles,
// runs the action). So the rules are tested without a window, and every
// window that paints buttons follows the same ones.
//
// A button is described by three properties that do not depend on each
// other (SkinButtonKind): when a release over it makes it act, whether a
// press shows, and which buttons light one at a time with it. A window
// lists its buttons in one table of these (SkinButton), next to their ids.
//
// What holds for every kind: the mouse over a button lights it (the hover
// row) unless it is already lit or pressed; the mouse off every button, or
// leaving the window, returns every button to normal. A release outside
// every button does nothing.

#include <windows.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "framework/skin/GdiPlus.h"

// State rows of a button's sprite picture.
enum SkinButtonRow {
    kRowNormal = 0,
    kRowHover = 1,
    kRowPressed = 2,
};

// When a release over the button makes it act.
enum class SkinActs {
    // On any release inside it, lit or not.
    kOnAnyRelease,
    // Only while it is lit: a release before the mouse came over it, or
    // after another button took its light, does nothing.
    kWhileLit,
    // Only on the release of a press on it, which it shows
    // (SkinPress::kShown). The press needs the button lit and ends with it:
    // the mouse off every button, or another of its group lit, cancels it.
    kAfterPress,
    // Never: a picture drawn at a fixed row, never hit and never lit.
    kNever,
};

// Whether a press on the lit button shows its pressed row. The release
// returns it to normal.
enum class SkinPress {
    kNotShown,
    kShown,
};

// Which buttons light together: buttons that share a group number light one
// at a time (lighting one returns the others of its group to normal, even
// when the mouse jumps from one to the next without a move between them);
// kLitAlone lights beside every other button. Numbers are the set's own.
constexpr int kLitAlone = 0;
constexpr int kLitInTurn = 1;

struct SkinButtonKind {
    SkinActs acts;
    SkinPress press;
    int group;  // kLitAlone, or the group it lights in turn with
};

// A picture in the set drawn at the row it was added with.
constexpr SkinButtonKind kFixedRowPicture = {SkinActs::kNever, SkinPress::kNotShown, kLitAlone};

// One row of a window's button table.
struct SkinButton {
    int id;
    SkinButtonKind kind;
};

// What a mouse event changed: the rectangles to repaint (without erasing)
// and the id of the button whose action runs (0: none).
struct SkinButtonOutcome {
    std::vector<RECT> repaint;
    int action = 0;
};

class CSkinButtonSet {
public:
    CSkinButtonSet() = default;
    // The buttons of a table, in its order, each hidden until SetRect
    // places it.
    template <size_t N>
    explicit CSkinButtonSet(const SkinButton (&table)[N]) : CSkinButtonSet(table, N) {}

    // Appends a button (ids are the caller's, not 0, unique in the set);
    // buttons are hit in the order they were added. A hidden rectangle
    // (-1, -1, -1, -1), or any empty one, is never hit nor drawn.
    void Add(int id, const SkinButtonKind& kind, const RECT& rect, int row = kRowNormal);
    // Moves a button, as a layout does; its state stays.
    void SetRect(int id, const RECT& rect);

    const RECT& Rect(int id) const;
    // The state row to draw the button with; kRowNormal for an unknown id.
    int Row(int id) const;
    // The button of a group (kLitInTurn unless named) that last took the
    // light; it stays after its release, and is 0 once the mouse moved off
    // every button or the button was returned to normal by ToNormal.
    int HoverId(int group = kLitInTurn) const;
    // The first shown button (not a fixed-row picture) that holds the point;
    // 0: none.
    int HitTest(POINT point) const;

    SkinButtonOutcome MouseMove(POINT point);
    SkinButtonOutcome ButtonDown(POINT point);
    SkinButtonOutcome ButtonUp(POINT point);
    // The mouse left the window: as a move off every button.
    SkinButtonOutcome MouseLeave();
    // One button back to its normal row, as a window does whose action takes
    // the hover away from the button that acted.
    SkinButtonOutcome ToNormal(int id);

    // Draws row Row(id) of a picture whose rows are rowHeight high into the
    // button's rectangle; nothing for a hidden button.
    void Draw(Gdiplus::Graphics& graphics, int id, Gdiplus::Image* image, int rowHeight) const;

private:
    struct Button {
        int id;
        SkinButtonKind kind;
        RECT rect;
        int row;
    };

    CSkinButtonSet(const SkinButton* table, size_t count);

    Button* Find(int id);
    const Button* Find(int id) const;
    Button* Hit(POINT point);
    // Sets the row and notes the rectangle when the row changes.
    static void SetRow(Button& button, int row, SkinButtonOutcome& outcome);
    // Every other button of `lit`'s group back to normal.
    void ResetGroup(const Button& lit, SkinButtonOutcome& outcome);
    SkinButtonOutcome MoveOffAll();

    std::vector<Button> m_buttons;
    // The button of each group that last took the light: group, id.
    std::vector<std::pair<int, int>> m_lastLit;
};
