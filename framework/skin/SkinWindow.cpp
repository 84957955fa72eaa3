#include "framework/skin/SkinWindow.h"

#include <windowsx.h>

bool SetRoundedRegion(HWND window, int width, int height, int radius, bool redraw) {
    HRGN region = ::CreateRoundRectRgn(0, 0, width + 1, height + 1, radius, radius);
    if (!region) return false;
    // The system owns a region it accepted; one it refused is still ours.
    if (::SetWindowRgn(window, region, redraw ? TRUE : FALSE)) return true;
    ::DeleteObject(region);
    return false;
}

void StartCaptionDrag(HWND window) {
    ::SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

POINT PointFromLParam(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}
