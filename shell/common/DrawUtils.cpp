/*
 * Turns edge coordinates into the origin-and-size form of GDI+ and places the offline picture.
 */
#include "shell/common/DrawUtils.h"

Gdiplus::RectF RectToRectF(int left, int top, int right, int bottom) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(left), static_cast<Gdiplus::REAL>(top),
                          static_cast<Gdiplus::REAL>(right - left), static_cast<Gdiplus::REAL>(bottom - top));
}

RECT GetOfflineImageRect(Gdiplus::Image* image, int left, int top, int right, int bottom) {
    RECT rc;
    // An 800 by 600 area gives the corner (260, 200), whatever the picture's size.
    rc.left = (right - left) / 2 - 140;
    rc.top = (bottom - top) / 2 - 100;
    // Without an image the rectangle is empty at that corner.
    int width = image ? static_cast<int>(image->GetWidth()) : 0;
    int height = image ? static_cast<int>(image->GetHeight()) : 0;
    rc.right = rc.left + width;
    rc.bottom = rc.top + height;
    return rc;
}
