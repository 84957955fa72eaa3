#pragma once
// Per-pixel-alpha windows (the full-screen bar, the activity pop-up): the
// window keeps whatever picture UpdateLayeredWindow gave it, so it is drawn
// whole, off screen, into a 32-bit DIB section and handed over at once.
//
// UpdateLayeredWindow with ULW_ALPHA wants premultiplied colour: a pixel's
// colour channels never above its alpha, a transparent pixel 0 in all four.
// GDI+ drawing on an HDC knows nothing of the DIB's alpha byte, so the
// drawing goes to a GDI+ bitmap in premultiplied form laid over the DIB's
// own memory instead.
//
//   LayeredBitmap bitmap(width, height);
//   bitmap.Paint([&](Gdiplus::Graphics& g) { DrawImageScaled(g, image, 0, 0, width, height); });
//   PushLayeredBitmap(m_hWnd, bitmap);

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/skin/GdiPlus.h"

class LayeredBitmap {
public:
    // A bottom-up 32-bit DIB section of width x height, every pixel 0
    // (fully transparent). Invalid for an empty size or when GDI refuses.
    LayeredBitmap(int width, int height);
    ~LayeredBitmap();
    LayeredBitmap(const LayeredBitmap&) = delete;
    LayeredBitmap& operator=(const LayeredBitmap&) = delete;

    bool IsValid() const { return m_bits != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Draws with GDI+ into the bitmap (premultiplied); everything drawn has
    // reached the pixels when it returns. False when there is no bitmap.
    bool Paint(const std::function<void(Gdiplus::Graphics&)>& draw);
    // Every pixel back to 0.
    void Clear();

    // Pixel (x, y), counted from the top, as 0xAARRGGBB premultiplied; 0
    // outside the bitmap.
    std::uint32_t Pixel(int x, int y) const;

    // The memory DC that holds the bitmap, as UpdateLayeredWindow's source.
    HDC Dc() const { return m_dc; }

private:
    int m_width = 0;
    int m_height = 0;
    HDC m_dc = nullptr;
    HBITMAP m_dib = nullptr;
    HGDIOBJ m_previous = nullptr;
    std::uint32_t* m_bits = nullptr;
};

// Makes the window a layered one when it is not yet and gives it the
// bitmap, at `position` on screen (the window's own top-left when null),
// sized as the bitmap, with ULW_ALPHA and constant alpha 255. False when
// the bitmap is invalid or the system refused.
bool PushLayeredBitmap(HWND window, const LayeredBitmap& bitmap, const POINT* position = nullptr);

// The usual whole job: `image` stretched over width x height (nothing drawn
// for a missing image: the window is then fully transparent) and pushed to
// the window.
bool DrawLayeredImage(HWND window, Gdiplus::Image* image, int width, int height);
