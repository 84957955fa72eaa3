#pragma once
// Rectangle helpers of the GDI+ painters.

#include "framework/skin/GdiPlus.h"

// (left, top, right - left, bottom - top) as floats.
Gdiplus::RectF RectToRectF(int left, int top, int right, int bottom);
// Where a web tab's offline picture stands inside the given area.
RECT GetOfflineImageRect(Gdiplus::Image* image, int left, int top, int right, int bottom);
