#pragma once
// What every frameless skinned window does for itself: rounded corners, a
// painted caption that drags the window, and mouse points from messages.

#include <windows.h>

// Rounds the window's corners with radius `radius` over a width x height
// window. The system owns the region from here on.
void SetRoundedRegion(HWND window, int width, int height, int radius);
// Lets the window follow the mouse until the button is released, as a
// caption does; called on a button-down.
void StartCaptionDrag(HWND window);
// The client point of a mouse message's lParam (coordinates may be negative).
POINT PointFromLParam(LPARAM lParam);
