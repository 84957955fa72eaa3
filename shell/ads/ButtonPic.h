#pragma once
// The advertisement's close button: an owner-drawn static control showing
// one frame of a picture, the normal frame or, while the mouse is on it,
// the hover frame; a press on it runs the owner's action.
//
// The picture belongs to the owner (the advertising window), which keeps it
// while the button lives.

#include <windows.h>

#include <functional>

#include "framework/ControlWnd.h"
#include "framework/skin/GdiPlus.h"

class CButtonPic : public CControlWnd {
public:
    // The picture holds two frames side by side: left normal, right hover.
    static constexpr int kModeTwoFrames = 2;

    CButtonPic() = default;
    ~CButtonPic() override;

    // The picture (not owned) and how its frames stand; clears the hover.
    void SetImage(Gdiplus::Image* image, int mode);
    // What a press on the button does.
    void SetOnPress(std::function<void()> onPress) { m_onPress = std::move(onPress); }

    // Makes the control: visible, notifying, owner-drawn, at rect.
    bool Create(HWND parent, const RECT& rect, UINT id);

    // The owner-draw record the parent received: paints the frame at (0, 0)
    // in its natural size.
    void DrawItem(const DRAWITEMSTRUCT& item) const;

    bool IsHovered() const { return m_nHover != 0; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnMouseMove();
    void OnMouseLeave();

    Gdiplus::Image* m_pImage = nullptr;
    int m_nMode = 0;
    int m_nHover = 0;
    std::function<void()> m_onPress;
};
