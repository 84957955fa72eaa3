/*
 * Draws a dialog frame at any window size: corners are copied at their own size, edges are
 * stretched between them, and the body colour is filled in last.
 */
#include "framework/skin/SkinFrame.h"

#include "framework/skin/GdiPlusImage.h"

std::array<SkinFramePiece, 8> GetSkinFramePieces(int w, int h) {
    using Gdiplus::Rect;
    // The order matters: the side edges run down to the window's bottom, and the bottom corners
    // drawn later cover their ends. At w = 100 the top piece is 88 wide, from 6 to 94, where the
    // right corner begins.
    return {{
        {Rect(0, 0, 6, 32), Rect(0, 0, 6, 32)},            // top-left
        {Rect(6, 0, w - 12, 32), Rect(6, 0, 8, 32)},       // top, stretched
        {Rect(w - 6, 0, 6, 32), Rect(14, 0, 6, 32)},       // top-right
        {Rect(0, 32, 2, h - 32), Rect(0, 4, 2, 10)},       // left edge
        {Rect(w - 2, 32, 2, h - 32), Rect(18, 4, 2, 10)},  // right edge
        {Rect(3, h - 2, w - 3, 2), Rect(6, 33, 8, 2)},     // bottom edge
        {Rect(0, h - 3, 3, 3), Rect(0, 32, 3, 3)},         // bottom-left
        {Rect(w - 3, h - 3, 3, 3), Rect(17, 32, 3, 3)},    // bottom-right
    }};
}

// For 100 x 80 this is 97 x 46 at (2, 32); it ends at y = 78, where the bottom edge starts.
Gdiplus::Rect GetSkinFrameBody(int width, int height) {
    return Gdiplus::Rect(2, 32, width - 3, height - 34);
}

void DrawSkinFrame(Gdiplus::Graphics& graphics, Gdiplus::Image* frame, int width, int height) {
    for (const SkinFramePiece& piece : GetSkinFramePieces(width, height)) {
        DrawImagePart(graphics, frame, piece.dest.X, piece.dest.Y, piece.dest.Width, piece.dest.Height,
                      piece.source.X, piece.source.Y, piece.source.Width, piece.source.Height);
    }
    Gdiplus::SolidBrush body{Gdiplus::Color(kSkinFrameBodyColor)};
    graphics.FillRectangle(&body, GetSkinFrameBody(width, height));
}
