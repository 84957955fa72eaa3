#pragma once
// GDI+ is started once per program and shut down after the last GDI+ object
// is gone: the application object (or a test's environment) holds one
// session for the life of the program.

#include "framework/skin/GdiPlus.h"

class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

    bool IsStarted() const { return m_token != 0; }

private:
    ULONG_PTR m_token = 0;
};
