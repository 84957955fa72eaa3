#pragma once
// The chrome the login and check-in dialogs share: the close box in the top
// right corner with its hover row, the title area that drags the dialog, and
// the rounded region, all following the dialog's size.

#include <windows.h>

#include "framework/Wnd.h"
#include "framework/skin/GdiPlus.h"

// The text the dialogs show under their page until it covers them.
extern const wchar_t kSignInLoadingText[];

class SignInDialogFrame {
public:
    // Rectangles and region for a width x height dialog.
    void Layout(HWND dialog, int width, int height);

    void OnMouseMove(HWND dialog, POINT point);
    void OnMouseLeave(HWND dialog);
    void OnLButtonDown(HWND dialog, POINT point) const;
    void OnLButtonUp(HWND dialog, POINT point) const;
    // The close box's row for its hover state, when the picture is there.
    void PaintClose(Gdiplus::Graphics& graphics, Gdiplus::Image* closeImage) const;

    const RECT& CloseRect() const { return m_rcClose; }
    const RECT& CaptionRect() const { return m_rcCaption; }
    bool CloseHover() const { return m_bCloseHover; }

private:
    RECT m_rcClose = {};
    RECT m_rcCaption = {};
    bool m_bCloseHover = false;
    bool m_bTracking = false;
};

// What a sign-in dialog is modal over: the topmost modal dialog already open
// over the host's window (the check-in, when its page opens the
// activation), else the host's window itself.
CWnd* SignInDialogOwner(HWND host);
