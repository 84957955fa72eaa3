#pragma once
// The programs' small skinned pop-ups (message boxes, tips, the sign-in
// dialogs, the repair box, the activity pop-up): caption-less dialogs over
// empty templates that draw themselves whole with GDI+ and route the mouse
// to their painted buttons. What they all do alike is done here:
//
// - set-up: the drawn size and the rounded corners (SetShape), then the
//   place: centred over the owner, or topmost at a point;
// - drawing: the pop-up draws in PaintPopup. A buffered pop-up paints on
//   WM_PAINT through a memory bitmap of its drawn size, erasing nothing
//   first; a layered one draws its whole picture and hands it to the window
//   at each redraw, and has no WM_PAINT of its own;
// - the mouse: a move, press or release goes to the button set when it is
//   over a button; off every button it goes to the pop-up's own spots (check
//   boxes, links), and a move over none of them takes every hover away; a
//   press on neither drags the pop-up inside its drag area. What the buttons
//   change is repainted, and a button that acts comes to OnButtonAction.
//   On request, the mouse leaving the pop-up takes the buttons' hover away.
//
// Derived pop-ups keep their own messages (timers, closing, sizes) in their
// WindowProc and pass the rest to this one.

#include <windows.h>

#include <memory>

#include "framework/Dialog.h"
#include "framework/skin/GdiPlus.h"
#include "framework/skin/SkinButtonSet.h"

class LayeredBitmap;

class CSkinPopup : public CDialog {
public:
    // How the pop-up's picture reaches the screen.
    enum class Surface {
        kBuffered,  // painted on WM_PAINT through a memory bitmap
        kLayered,   // a per-pixel-alpha window given its whole picture
    };

    explicit CSkinPopup(UINT templateId, CWnd* parent = nullptr, Surface surface = Surface::kBuffered);
    ~CSkinPopup() override;

    // The drawn size (0 until SetShape).
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    // The picture last handed to a layered pop-up; null before the first
    // and for a buffered pop-up.
    const LayeredBitmap* LastDrawn() const { return m_lastDrawn.get(); }

protected:
    // Set-up, from OnInitDialog (and from a layout that changes the size).
    // The drawn size, and corners rounded by ellipses radius x radius
    // (square corners, no region, for 0); the region is redrawn when `redraw`.
    void SetShape(int width, int height, int cornerRadius, bool redraw = true);
    // The window sized to the drawn size where it stands.
    void SizeToShape() const;
    // Sized, then centred over the owner (over the work area without a
    // visible one).
    void CentreOverOwner() const;
    // Topmost at the screen point (x, y), as wide as drawn and windowHeight
    // high (as high as drawn for 0; a higher window shows only its region).
    void PlaceTopmost(int x, int y, int windowHeight = 0) const;
    // Where a press off the buttons and spots drags the pop-up; empty (the
    // default): nowhere.
    void SetDragArea(const RECT& area) { m_rcDrag = area; }
    // Asks for the mouse's leaving from the first move on, which takes the
    // buttons' hover away.
    void TrackMouseLeave() { m_bTrackLeave = true; }

    // Draws the whole pop-up.
    virtual void PaintPopup(Gdiplus::Graphics& graphics) = 0;
    // Draws a part again (nothing for a hidden rectangle); a layered pop-up
    // draws whole.
    void Repaint(const RECT& rect);
    // Draws the whole pop-up again.
    void Redraw();
    // Repaints what the buttons changed, then runs the action of the one
    // that acts.
    void Apply(const SkinButtonOutcome& outcome);

    // A button acted (its kind says on which release).
    virtual void OnButtonAction(int /*id*/) {}
    // The pop-up's own spots, asked only for points off every button:
    // a move: true when a spot holds the point, where the buttons keep what
    // they show; false off every spot, where the spots lose their hover and
    // the buttons theirs;
    virtual bool OnSpotMouseMove(POINT /*point*/) { return false; }
    // a press: true when a spot holds the point (no drag starts there);
    virtual bool HoldsSpot(POINT /*point*/) const { return false; }
    // a release.
    virtual void OnSpotButtonUp(POINT /*point*/) {}

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    CSkinButtonSet m_buttons;

private:
    void OnPaint();
    void OnMouseMove(POINT point);
    void OnLButtonDown(POINT point);
    void OnLButtonUp(POINT point);
    void OnMouseLeave();

    Surface m_surface;
    int m_nWidth = 0;
    int m_nHeight = 0;
    RECT m_rcDrag = {};
    bool m_bTrackLeave = false;
    bool m_bTracking = false;
    std::unique_ptr<LayeredBitmap> m_lastDrawn;
};
