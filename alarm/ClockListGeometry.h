#pragma once
// The reminder list's arithmetic: its own scroll bar's thumb, the row icons
// and the row colours. Pure, so the edge cases (a one-row page, an empty
// range, a very long list) are tested without a window.

#include <windows.h>

constexpr int kClockRowHeight = 52;
constexpr int kClockBarWidth = 13;
constexpr int kClockThumbMinLength = 15;

// COLORREF values (0x00BBGGRR).
constexpr COLORREF kClockRowColour = RGB(250, 250, 250);
constexpr COLORREF kClockSelectedColour = RGB(240, 240, 240);
constexpr COLORREF kClockHoverColour = RGB(203, 234, 243);
constexpr COLORREF kClockTextColour = RGB(59, 59, 59);
constexpr COLORREF kClockSeparatorColour = RGB(0xE6, 0xE5, 0xE5);

struct ClockBarThumb {
    bool usable = false;  // false: no bar to draw or drag
    int top = 0;
    int length = 0;
    int Bottom() const { return top + length; }
};

// The thumb of a bar `height` pixels high for the list's vertical scroll
// state. A one-row page or a range of 0 gives a sane thumb or none, never a
// negative or huge one; the thumb never leaves the bar.
ClockBarThumb GetClockBarThumb(int height, int rangeMax, UINT page, int position, bool barShown);

// The position the pointer asks for while it drags the thumb.
int GetClockBarDragTarget(int pointerY, int grabOffset, int height, int thumbLength, int rangeMax);

enum class ClockBarRelease { kNothing, kLineUp, kLineDown };
// A press on the track (not on the thumb) released at pointerY: one row
// towards the pointer. A grabbed thumb never scrolls on release.
ClockBarRelease GetClockBarRelease(const ClockBarThumb& thumb, int height, int pointerY, bool thumbGrabbed);

struct ClockRowIcons {
    RECT edit;
    RECT remove;
};
// The 17 x 17 icons of a row, from the left and top of its third column.
ClockRowIcons GetClockRowIcons(int cellLeft, int cellTop);

// A selected row keeps the selection colour under the mouse.
COLORREF GetClockRowColour(bool selected, bool hot);
