#pragma once
// What every frameless skinned window does for itself: rounded corners, a
// painted caption that drags the window, and mouse points from messages.

#include <windows.h>

// Rounds the corners of a width x height window with corner ellipses
// radius x radius, redrawing the window when `redraw`. False when the window
// refused the region.
bool SetRoundedRegion(HWND window, int width, int height, int radius, bool redraw = true);
// Lets the window follow the mouse until the button is released, as a
// caption does; called on a button-down.
void StartCaptionDrag(HWND window);
// The client point of a mouse message's lParam (coordinates may be negative).
POINT PointFromLParam(LPARAM lParam);
