/*
 * Places the offline picture by fixed offsets: an 800 x 600 area at the origin puts its corner at
 * (260, 200).
 */
#include "portal/web/WebTabLayout.h"

RECT GetOfflineImageRect(int imageWidth, int imageHeight, int left, int top, int right, int bottom) {
    RECT rect;
    rect.left = (right - left) / 2 - 140;
    rect.top = (bottom - top) / 2 - 100;
    rect.right = rect.left + imageWidth;
    rect.bottom = rect.top + imageHeight;
    return rect;
}
