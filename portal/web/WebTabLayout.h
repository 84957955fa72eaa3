#pragma once
// Geometry of a web tab's own painting, as plain functions.

#include <windows.h>

// Where the offline picture, imageWidth x imageHeight, stands in the tab's
// area (left, top, right, bottom): a fixed offset up and left of the middle.
RECT GetOfflineImageRect(int imageWidth, int imageHeight, int left, int top, int right, int bottom);
