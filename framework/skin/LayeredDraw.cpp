/*
 * Prepares a window's whole picture off screen and hands it to the system in one call. The
 * constructor selects a 32-bit DIB into a memory DC, Paint lets GDI+ draw straight into the DIB's
 * memory, and PushLayeredBitmap gives that DC to UpdateLayeredWindow. m_bits is set once every GDI
 * step has succeeded, and Paint, Pixel and the push test it, so a half-built bitmap is refused
 * instead of used.
 */
#include "framework/skin/LayeredDraw.h"

#include <cstring>

#include "framework/skin/GdiPlusImage.h"

LayeredBitmap::LayeredBitmap(int width, int height) {
    if (width <= 0 || height <= 0) return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // Positive: bottom-up, the first row in memory is the picture's last.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    m_dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    // An early return leaves m_bits null, and the destructor still frees whichever handles were
    // already made.
    if (!m_dc) return;
    m_dib = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_dib || !bits) return;
    m_previous = ::SelectObject(m_dc, m_dib);
    m_width = width;
    m_height = height;
    m_bits = static_cast<std::uint32_t*>(bits);
    Clear();
}

LayeredBitmap::~LayeredBitmap() {
    // GDI does not delete a bitmap that is selected into a DC, so the old object goes back in
    // first.
    if (m_dc && m_previous) ::SelectObject(m_dc, m_previous);
    if (m_dib) ::DeleteObject(m_dib);
    if (m_dc) ::DeleteDC(m_dc);
}

void LayeredBitmap::Clear() {
    if (m_bits) std::memset(m_bits, 0, sizeof(std::uint32_t) * m_width * m_height);
}

// Does not clear first: a second call draws over the earlier picture unless Clear comes between.
// An empty draw function changes nothing and still gives true.
bool LayeredBitmap::Paint(const std::function<void(Gdiplus::Graphics&)>& draw) {
    if (!m_bits) return false;
    ::GdiFlush();
    // The GDI+ bitmap borrows the DIB's memory: top row first, so it starts at
    // the last row in memory and walks backwards.
    const INT stride = m_width * 4;
    // At 10 x 3 the stride is 40, so the top row starts at byte 80 and the next two at 40 and 0.
    BYTE* top = reinterpret_cast<BYTE*>(m_bits) + static_cast<size_t>(stride) * (m_height - 1);
    Gdiplus::Bitmap surface(m_width, m_height, -stride, PixelFormat32bppPARGB, top);
    if (surface.GetLastStatus() != Gdiplus::Ok) return false;
    {
        Gdiplus::Graphics graphics(&surface);
        if (graphics.GetLastStatus() != Gdiplus::Ok) return false;
        if (draw) draw(graphics);
        graphics.Flush(Gdiplus::FlushIntentionSync);
    }
    return true;
}

std::uint32_t LayeredBitmap::Pixel(int x, int y) const {
    if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    ::GdiFlush();
    // Flips y, as memory starts with the bottom row: in a 10 x 3 bitmap, (2, 0) is at index (3 - 1
    // - 0) * 10 + 2 = 22.
    return m_bits[static_cast<size_t>(m_height - 1 - y) * m_width + x];
}

bool PushLayeredBitmap(HWND window, const LayeredBitmap& bitmap, const POINT* position) {
    if (!bitmap.IsValid() || !::IsWindow(window)) return false;
    const LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    // UpdateLayeredWindow fails on a window without this style, so it is added before the call;
    // the other style bits are kept.
    if (!(exStyle & WS_EX_LAYERED)) ::SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    POINT destination = {};
    if (position) {
        destination = *position;
    } else {
        RECT rect = {};
        ::GetWindowRect(window, &rect);
        destination = {rect.left, rect.top};
    }
    SIZE size = {bitmap.Width(), bitmap.Height()};
    POINT source = {0, 0};
    // The constant alpha of 255 leaves each pixel's own alpha, switched on by AC_SRC_ALPHA, to
    // decide alone.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    HDC windowDc = ::GetDC(window);
    const BOOL done = ::UpdateLayeredWindow(window, windowDc, &destination, &size, bitmap.Dc(), &source, 0,
                                            &blend, ULW_ALPHA);
    ::ReleaseDC(window, windowDc);
    return done != FALSE;
}

// With a width or height of 0 or less Paint fails, and the window keeps the picture it had.
bool DrawLayeredImage(HWND window, Gdiplus::Image* image, int width, int height) {
    LayeredBitmap bitmap(width, height);
    if (!bitmap.Paint(
            [&](Gdiplus::Graphics& graphics) { DrawImageScaled(graphics, image, 0, 0, width, height); }))
        return false;
    return PushLayeredBitmap(window, bitmap);
}
