#pragma once
// Rectangle helpers of the GDI+ painters.

#include <windows.h>
// GDI+ expects min and max in scope.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

// (left, top, right - left, bottom - top) as floats.
Gdiplus::RectF RectToRectF(int left, int top, int right, int bottom);
// Where a web tab's offline picture stands inside the given area.
RECT GetOfflineImageRect(Gdiplus::Image* image, int left, int top, int right, int bottom);
