#include "framework/skin/SkinWindow.h"

#include <windowsx.h>

void SetRoundedRegion(HWND window, int width, int height, int radius) {
    ::SetWindowRgn(window, ::CreateRoundRectRgn(0, 0, width + 1, height + 1, radius, radius), TRUE);
}

void StartCaptionDrag(HWND window) {
    ::SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

POINT PointFromLParam(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}
