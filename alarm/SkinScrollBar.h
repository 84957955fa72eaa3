#pragma once
// A scroll bar that looks the way a skin bitmap says (9 x 3 square cells:
// arrows, thumb and track for each direction, plus a corner box; rows
// normal, hover, pressed) and behaves towards its parent like a standard
// one: WM_VSCROLL / WM_HSCROLL requests, repeated while an arrow or the
// track is held, and its range, page and position kept from
// SBM_SETSCROLLINFO (what SetScrollInfo with SB_CTL sends). The skin belongs
// to the caller and must outlive the bar.

#include "alarm/SkinScrollGeometry.h"
#include "framework/ControlWnd.h"

constexpr UINT_PTR IDT_SCROLL_REPEAT = 100;
constexpr UINT_PTR IDT_SCROLL_DELAY = 200;
constexpr UINT kScrollDelayMs = 500;
constexpr UINT kScrollRepeatMs = 100;

class CSkinScrollBar : public CControlWnd {
public:
    // A standard scroll-bar control (SBS_VERT in the style for a vertical
    // one) bound to this object.
    BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);
    // Takes the skin; the bar's thickness becomes one cell (width / 9).
    void ApplySkinBitmap(HBITMAP bitmap);

    bool IsVertical() const;
    int Thickness() const { return m_nThickness; }
    const SCROLLINFO& Info() const { return m_si; }
    SkinScrollState State() const;
    RECT GetPartRect(int part) const;
    int HitTestPart(POINT point) const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnSize();
    void OnPaint();
    void OnLButtonDown(POINT point);
    void OnMouseMove(POINT point, bool fromLeave);
    void OnLButtonUp(POINT point);
    void OnTimer(UINT_PTR id);
    void OnMouseLeave();
    // Ends a press or drag: on release, and when the bar loses the capture.
    void EndPress(POINT point);
    void StopTimers();
    void Act();
    void SendRequest(int code) const;
    LRESULT OnSetScrollInfo(BOOL redraw, const SCROLLINFO* info);
    LRESULT OnGetScrollInfo(SCROLLINFO* info) const;

    // Drawing through a window DC.
    void DrawPart(int part, int look) const;
    void DrawThumb(HDC target, HDC skin, int look) const;
    void DrawTrackParts(HDC target, HDC skin) const;
    void Tile(HDC target, const RECT& rect, HDC skin, int part) const;

    HBITMAP m_hBmp = nullptr;
    int m_nThickness = 0;
    int m_nLength = 0;
    SCROLLINFO m_si = {sizeof(SCROLLINFO), 0, 0, 0, 0, 0, -1};
    bool m_bDrag = false;
    POINT m_ptDrag = {};
    int m_nDragPos = 0;
    int m_nClickPart = kPartNone;
    bool m_bRepeating = false;
    int m_nHoverPart = kPartNone;
    bool m_bPaused = false;
    bool m_bTrackLeave = false;
    bool m_bEnding = false;
};

// Fills the rectangle with copies of the skin DC's cell, laid from the
// rectangle's top-left corner, the last copies cut at its edges.
void TileBlt(HDC target, const RECT& rect, HDC skin, const RECT& cell);
