#pragma once
// Painted buttons of the skinned windows as plain state: each button has a
// rectangle and a state row (normal, hover, pressed) that picks the row of
// its sprite picture. Mouse events are pure transitions of the set; each
// returns what changed, and the window applies it (repaints the rectangles,
// runs the action). So the rules are tested without a window, and every
// window that paints buttons follows the same ones.

#include <windows.h>

#include <vector>

#include "framework/skin/GdiPlus.h"

// State rows of a button's sprite picture.
enum SkinButtonRow {
    kRowNormal = 0,
    kRowHover = 1,
    kRowPressed = 2,
};

// How a button reacts. The first two are the main window's convention, the
// next two the message box's, then the capture toolbar's, the player's
// pop-up's and the repair box's main button.
enum class SkinButtonKind {
    // Hover, press, and an action only on release over the pressed button.
    // Hovering one takes the hover id and returns every other press button to
    // normal; moving off a pressed button cancels it.
    kPress,
    // Like kPress, but takes no hover id and leaves the press buttons alone:
    // the promotion buttons hover in turn, each switching the others off.
    kPromotion,
    // A picture drawn at a fixed row: never hit, never changed.
    kFixedRow,
    // Hover only; acts on any release inside it, hovered or not.
    kActOnRelease,
    // Hover only; acts on a release inside it only while it is hovered (a
    // click before the mouse moved over it does nothing).
    kActWhileHovered,
    // Like kActWhileHovered, but hovering one returns the others of its kind
    // to normal: one face lit at a time, even when the mouse jumps from one
    // button to the next without a move between them.
    kActWhileSoleHovered,
    // Like kActOnRelease, but lit one at a time with the other buttons of
    // this kind and of kActWhileSoleHovered, as those are.
    kActOnReleaseSoleHovered,
    // Like kActOnRelease, but a press while it is hovered shows the pressed
    // row, which the release returns to normal.
    kPressActOnRelease,
};

// What a mouse event changed: the rectangles to repaint (without erasing)
// and the id of the button whose action runs (0: none).
struct SkinButtonOutcome {
    std::vector<RECT> repaint;
    int action = 0;
};

class CSkinButtonSet {
public:
    // Appends a button (ids are the caller's, not 0, unique in the set);
    // buttons are hit in the order they were added. A hidden rectangle
    // (-1, -1, -1, -1), or any empty one, is never hit nor drawn.
    void Add(int id, SkinButtonKind kind, const RECT& rect, int row = kRowNormal);
    // Moves a button, as a layout does; its state stays.
    void SetRect(int id, const RECT& rect);

    const RECT& Rect(int id) const;
    // The state row to draw the button with; kRowNormal for an unknown id.
    int Row(int id) const;
    // The press button that last took the hover, 0 after the mouse moved off.
    int HoverId() const { return m_hoverId; }
    // The first shown button (not a fixed row) that holds the point; 0: none.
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

    Button* Find(int id);
    const Button* Find(int id) const;
    Button* Hit(POINT point);
    // Sets the row and notes the rectangle when the row changes.
    static void SetRow(Button& button, int row, SkinButtonOutcome& outcome);
    // Every button that lights in turn with `keep` back to normal, but `keep`.
    void ResetGroup(const Button& keep, SkinButtonOutcome& outcome);
    SkinButtonOutcome MoveOffAll();

    std::vector<Button> m_buttons;
    int m_hoverId = 0;
};
