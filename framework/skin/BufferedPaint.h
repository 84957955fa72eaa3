#pragma once
// WM_PAINT of a skinned window: the whole client area is painted into a
// memory bitmap and copied to the screen with one blit when the object goes
// out of scope, so the window never shows a half-drawn state.

#include <memory>

#include "framework/skin/GdiPlus.h"
#include "framework/Handles.h"

class BufferedPaint {
public:
    // Begins painting the window; width and height are the painted area.
    BufferedPaint(HWND hwnd, int width, int height);
    // Copies the memory bitmap to (0, 0, width, height) and ends painting.
    ~BufferedPaint();
    BufferedPaint(const BufferedPaint&) = delete;
    BufferedPaint& operator=(const BufferedPaint&) = delete;

    // False when the memory surface could not be made: draw nothing then.
    bool IsValid() const { return m_graphics != nullptr; }
    Gdiplus::Graphics& Graphics() { return *m_graphics; }
    HDC MemoryDc() const { return m_memory.Get(); }
    HDC PaintDc() const { return m_paintDc; }

private:
    HWND m_hwnd;
    PAINTSTRUCT m_paint = {};
    HDC m_paintDc;
    int m_width;
    int m_height;
    MemoryDC m_memory;
    std::unique_ptr<Gdiplus::Graphics> m_graphics;
};
