/*
 * Computes the scroll thumb, drag targets, click steps, icon rectangles and row colours from plain
 * numbers, keeping no state between calls. The thumb from GetClockBarThumb is what
 * GetClockBarRelease tests the pointer against, and its length is what GetClockBarDragTarget
 * takes.
 */
#include "alarm/ClockListGeometry.h"

#include <algorithm>

// With 208 pixels, page 4, range maximum 9 and position 6, the length is 3 * 208 / 9 - 1 = 68 and
// the top is 208 * 6 / 9 + 1 = 139.
ClockBarThumb GetClockBarThumb(int height, int rangeMax, UINT page, int position, bool barShown) {
    ClockBarThumb thumb;
    if (!barShown || rangeMax <= 0 || page == 0 || height <= 0) return thumb;
    thumb.usable = true;
    // In 64 bits and signed: a page of one row must not wrap to a huge thumb.
    long long length = (static_cast<long long>(page) - 1) * height / rangeMax - 1;
    length = std::max<long long>(length, kClockThumbMinLength);
    thumb.length = static_cast<int>(std::min<long long>(length, height));
    int top = static_cast<int>(static_cast<long long>(height) * position / rangeMax + 1);
    // A thumb as long as the bar gets -1 here, which the next line lifts to 0.
    if (top > height - thumb.length) top = height - thumb.length - 1;
    thumb.top = std::max(top, 0);
    return thumb;
}

int GetClockBarDragTarget(int pointerY, int grabOffset, int height, int thumbLength, int rangeMax) {
    int travel = height - thumbLength;
    if (travel <= 0) return 0;
    // Not clamped to the range: a pointer above the bar can give a negative position.
    return static_cast<int>(static_cast<long long>(pointerY - grabOffset - 1) * rangeMax / travel);
}

ClockBarRelease GetClockBarRelease(const ClockBarThumb& thumb, int height, int pointerY, bool thumbGrabbed) {
    if (!thumb.usable || thumbGrabbed || pointerY < 0 || pointerY >= height) return ClockBarRelease::kNothing;
    if (pointerY >= thumb.top && pointerY < thumb.Bottom()) return ClockBarRelease::kNothing;
    return pointerY >= thumb.Bottom() ? ClockBarRelease::kLineDown : ClockBarRelease::kLineUp;
}

ClockRowIcons GetClockRowIcons(int cellLeft, int cellTop) {
    return {RECT{cellLeft + 5, cellTop + 20, cellLeft + 22, cellTop + 37},
            RECT{cellLeft + 34, cellTop + 20, cellLeft + 51, cellTop + 37}};
}

COLORREF GetClockRowColour(bool selected, bool hot) {
    if (selected) return kClockSelectedColour;
    return hot ? kClockHoverColour : kClockRowColour;
}
