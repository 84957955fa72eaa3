/*
 * Builds and frees off-screen drawing surfaces and creates fonts from point sizes.
 */
#include "framework/Handles.h"

MemoryDC::MemoryDC(HDC reference, int width, int height) {
    m_dc = ::CreateCompatibleDC(reference);
    if (!m_dc) return;
    // Made from the reference DC, since a new memory DC is monochrome.
    m_bitmap = ::CreateCompatibleBitmap(reference, width > 0 ? width : 1, height > 0 ? height : 1);
    if (m_bitmap) m_previous = ::SelectObject(m_dc, m_bitmap);
}

MemoryDC::~MemoryDC() {
    // A bitmap still selected into a DC cannot be deleted.
    if (m_dc && m_previous) ::SelectObject(m_dc, m_previous);
    if (m_bitmap) ::DeleteObject(m_bitmap);
    if (m_dc) ::DeleteDC(m_dc);
}

HFONT CreatePointFont(int tenthsOfPoint, const wchar_t* face) {
    HDC screen = ::GetDC(nullptr);
    // Negative means character height: 90 tenths at 96 dpi give -12.
    const int height = -::MulDiv(tenthsOfPoint, ::GetDeviceCaps(screen, LOGPIXELSY), 720);
    ::ReleaseDC(nullptr, screen);
    LOGFONTW font = {};
    font.lfHeight = height;
    font.lfCharSet = DEFAULT_CHARSET;
    ::lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return ::CreateFontIndirectW(&font);
}
