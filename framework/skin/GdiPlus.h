#pragma once
// GDI+ for the painters. Its headers expect min and max in scope, which
// NOMINMAX takes away from windows.h.

#include <windows.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
