/*
 * Opens a paint cycle on a memory bitmap in the constructor; the destructor copies the bitmap to
 * the window and closes the cycle.
 */
#include "framework/skin/BufferedPaint.h"

BufferedPaint::BufferedPaint(HWND hwnd, int width, int height)
    : m_hwnd(hwnd),
      m_paintDc(::BeginPaint(hwnd, &m_paint)),
      m_width(width),
      m_height(height),
      m_memory(m_paintDc, width, height) {
    if (m_paintDc && m_memory.IsValid() && width > 0 && height > 0) {
        m_graphics = std::make_unique<Gdiplus::Graphics>(m_memory.Get());
    }
}

BufferedPaint::~BufferedPaint() {
    // Without a surface only the copy is skipped: EndPaint below must still match the
    // constructor's BeginPaint.
    if (m_graphics) {
        // GDI+ batches drawing; everything must reach the bitmap before the blit.
        m_graphics->Flush(Gdiplus::FlushIntentionSync);
        // The Graphics object goes first, so that it no longer holds the memory DC when BitBlt
        // reads from it.
        m_graphics.reset();
        ::BitBlt(m_paintDc, 0, 0, m_width, m_height, m_memory.Get(), 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hwnd, &m_paint);
}
