/*
 * Runs a skinned popup on one of two surfaces: a buffered one is invalidated and painted on
 * WM_PAINT, a layered one is drawn whole and pushed at once. Both get their picture from
 * PaintPopup. WindowProc passes mouse messages to handlers that try the buttons first and then the
 * spots, and Apply shows the changes before it runs an action. SetShape must come before sizing,
 * placing or drawing, which all use the size it stores.
 */
#include "framework/skin/SkinPopup.h"

#include "framework/skin/BufferedPaint.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/LayeredDraw.h"
#include "framework/skin/SkinWindow.h"

CSkinPopup::CSkinPopup(UINT templateId, CWnd* parent, Surface surface)
    : CDialog(templateId, parent), m_surface(surface) {}

CSkinPopup::~CSkinPopup() = default;

// Stores the size without resizing the window; SizeToShape or PlaceTopmost does that. A radius of
// 0 or less leaves the window's region as it is.
void CSkinPopup::SetShape(int width, int height, int cornerRadius, bool redraw) {
    m_nWidth = width;
    m_nHeight = height;
    if (cornerRadius > 0) SetRoundedRegion(m_hWnd, width, height, cornerRadius, redraw);
}

void CSkinPopup::SizeToShape() const {
    SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSkinPopup::CentreOverOwner() const {
    // Sized first, because centring works from the window's current size.
    SizeToShape();
    CenterWindow();
}

void CSkinPopup::PlaceTopmost(int x, int y, int windowHeight) const {
    // A windowHeight of 0 or less means the shape's height. Another height changes the window
    // alone: painting still uses m_nHeight.
    SetWindowPos(HWND_TOPMOST, x, y, m_nWidth, windowHeight > 0 ? windowHeight : m_nHeight, 0);
}

void CSkinPopup::Repaint(const RECT& rect) {
    if (IsHiddenRect(rect)) return;
    if (m_surface == Surface::kLayered) {
        // A layered window has no partial repaint here, so one changed rectangle redraws the whole
        // picture.
        Redraw();
    } else {
        ::InvalidateRect(m_hWnd, &rect, FALSE);
    }
}

void CSkinPopup::Redraw() {
    if (m_surface == Surface::kBuffered) {
        Invalidate(FALSE);
        return;
    }
    // With an empty size the bitmap is invalid: PaintPopup is not called and the push is refused,
    // so the window keeps its old picture.
    auto bitmap = std::make_unique<LayeredBitmap>(m_nWidth, m_nHeight);
    bitmap->Paint([&](Gdiplus::Graphics& graphics) { PaintPopup(graphics); });
    PushLayeredBitmap(m_hWnd, *bitmap);
    m_lastDrawn = std::move(bitmap);
}

void CSkinPopup::Apply(const SkinButtonOutcome& outcome) {
    if (m_surface == Surface::kLayered) {
        // One picture for all that changed.
        if (!outcome.repaint.empty()) Redraw();
    } else {
        for (const RECT& rect : outcome.repaint) Repaint(rect);
    }
    // Runs last, so a layered window already shows the buttons' new state when the action starts.
    if (outcome.action != 0) OnButtonAction(outcome.action);
}

LRESULT CSkinPopup::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            if (m_surface == Surface::kLayered) return Default();
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            // The buffered paint covers every pixel: erasing first would only flicker.
            if (m_surface == Surface::kLayered) return Default();
            return TRUE;
        case WM_MOUSEMOVE:
            OnMouseMove(PointFromLParam(lParam));
            return Default();
        case WM_LBUTTONDOWN:
            OnLButtonDown(PointFromLParam(lParam));
            return Default();
        case WM_LBUTTONUP:
            OnLButtonUp(PointFromLParam(lParam));
            return Default();
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return Default();
        default:
            return CDialog::WindowProc(msg, wParam, lParam);
    }
}

void CSkinPopup::OnPaint() {
    BufferedPaint paint(m_hWnd, m_nWidth, m_nHeight);
    if (!paint.IsValid()) return;
    PaintPopup(paint.Graphics());
}

void CSkinPopup::OnMouseMove(POINT point) {
    // Off every button and spot, the move takes the buttons' hover away.
    const bool onButton = m_buttons.HitTest(point) != 0;
    // Over a button the spots are not asked. Elsewhere, a spot that takes the move leaves the
    // buttons' state as it was.
    if (onButton || !OnSpotMouseMove(point)) Apply(m_buttons.MouseMove(point));
    if (m_bTrackLeave && !m_bTracking) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
        // Windows drops the request once it has sent WM_MOUSELEAVE, so the flag marks one still
        // pending. A failed call leaves it false, and the next move tries again.
        m_bTracking = ::TrackMouseEvent(&track) != FALSE;
    }
}

// A press on a spot does nothing here, since spots are served on release; it only keeps the drag
// from starting.
void CSkinPopup::OnLButtonDown(POINT point) {
    if (m_buttons.HitTest(point) != 0) {
        Apply(m_buttons.ButtonDown(point));
    } else if (!HoldsSpot(point) && ::PtInRect(&m_rcDrag, point)) {
        StartCaptionDrag(m_hWnd);
    }
}

void CSkinPopup::OnLButtonUp(POINT point) {
    if (m_buttons.HitTest(point) != 0) {
        Apply(m_buttons.ButtonUp(point));
    } else {
        OnSpotButtonUp(point);
    }
}

void CSkinPopup::OnMouseLeave() {
    if (!m_bTracking) return;
    // Cleared so that the next move over the window asks for a leave message again.
    m_bTracking = false;
    Apply(m_buttons.MouseLeave());
}
