#pragma once
// The chrome the login and check-in dialogs share, on the skinned pop-ups'
// base: the close box in the top right corner with its hover row (lost when
// the mouse leaves the dialog), the title area that drags the dialog, and
// the rounded region, all following the dialog's size.

#include <windows.h>

#include "framework/Wnd.h"
#include "framework/skin/SkinPopup.h"

// The text the dialogs show under their page until it covers them.
extern const wchar_t kSignInLoadingText[];

class CSignInDialogFrame : public CSkinPopup {
public:
    const RECT& CloseRect() const { return m_buttons.Rect(kCloseButton); }
    bool CloseHover() const { return m_buttons.Row(kCloseButton) == kRowHover; }

protected:
    CSignInDialogFrame(UINT templateId, CWnd* owner);

    // Rectangles and region for a width x height dialog.
    void Layout(int width, int height);
    // The close box's row for its hover state, when the picture is there.
    void PaintClose(Gdiplus::Graphics& graphics, Gdiplus::Image* closeImage) const;
    // Any release on the close box closes the dialog.
    void OnButtonAction(int id) override;

private:
    enum { kCloseButton = 1 };
    // The close box, placed by Layout.
    static constexpr SkinButton kButtons[] = {
        {kCloseButton, {SkinActs::kOnAnyRelease, SkinPress::kNotShown, kLitAlone}},
    };
};

// What a sign-in dialog is modal over: the topmost modal dialog already open
// over the host's window (the check-in, when its page opens the
// activation), else the host's window itself.
CWnd* SignInDialogOwner(HWND host);
