#pragma once
// The skinned dialog frame: a 20 x 35 picture cut into eight pieces around a
// window of any size, then the body filled with the dialogs' background.

#include <array>

#include "framework/skin/GdiPlus.h"

struct SkinFramePiece {
    Gdiplus::Rect dest;    // x, y, width, height in the window
    Gdiplus::Rect source;  // x, y, width, height in the frame picture
};

// The eight pieces for a window of the given size, in drawing order:
// top-left, top, top-right, left, right, bottom, bottom-left, bottom-right.
std::array<SkinFramePiece, 8> GetSkinFramePieces(int width, int height);

// The body area filled after the frame: (2, 32, width - 3, height - 34).
Gdiplus::Rect GetSkinFrameBody(int width, int height);

constexpr Gdiplus::ARGB kSkinFrameBodyColor = 0xFFFAFAFA;

// Draws the frame picture's pieces (nothing when it is missing), then fills
// the body.
void DrawSkinFrame(Gdiplus::Graphics& graphics, Gdiplus::Image* frame, int width, int height);
