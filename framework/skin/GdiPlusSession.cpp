/*
 * Starts GDI+ on construction and shuts it down on destruction; token 0 marks a failed start,
 * which is then not shut down.
 */
#include "framework/skin/GdiPlusSession.h"

GdiplusSession::GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&m_token, &input, nullptr) != Gdiplus::Ok) m_token = 0;
}

GdiplusSession::~GdiplusSession() {
    if (m_token) Gdiplus::GdiplusShutdown(m_token);
}
