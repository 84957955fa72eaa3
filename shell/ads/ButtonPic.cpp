/*
 * Draws a picture button and tracks whether the mouse is over it. Mouse messages flip one hover
 * flag and invalidate the window; the parent then gets the owner-draw request, and DrawItem picks
 * the frame from that flag. Without an image, nothing is painted.
 */
#include "shell/ads/ButtonPic.h"

#include "framework/skin/GdiPlusImage.h"

CButtonPic::~CButtonPic() = default;

void CButtonPic::SetImage(Gdiplus::Image* image, int mode) {
    m_pImage = image;
    m_nMode = mode;
    m_nHover = 0;
}

bool CButtonPic::Create(HWND parent, const RECT& rect, UINT id) {
    return CreateControl(L"STATIC", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_OWNERDRAW, 0, rect, parent, id) !=
           FALSE;
}

void CButtonPic::DrawItem(const DRAWITEMSTRUCT& item) const {
    if (!m_pImage) return;
    Gdiplus::Graphics graphics(item.hDC);
    const int width = ImageWidth(m_pImage);
    const int height = ImageHeight(m_pImage);
    // A picture 60 pixels wide has 30-pixel frames: the source starts at x 0 normally and at 30
    // while hovered. An odd last column is left out.
    if (m_nMode == kModeTwoFrames) {
        const int frame = width / 2;
        DrawImagePart(graphics, m_pImage, 0, 0, frame, height, m_nHover ? frame : 0, 0, frame, height);
    } else {
        DrawImagePart(graphics, m_pImage, 0, 0, width, height, 0, 0, width, height);
    }
}

LRESULT CButtonPic::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_MOUSEMOVE:
            OnMouseMove();
            break;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            break;
        case WM_LBUTTONDOWN:
            // The owner only asks to be closed: the button is still whole
            // when the default handling below runs.
            if (m_onPress) m_onPress();
            break;
        case WM_ERASEBKGND:
            // The frame covers the button; erasing first would flicker.
            return FALSE;
        default:
            break;
    }
    return CControlWnd::WindowProc(msg, wParam, lParam);
}

void CButtonPic::OnMouseMove() {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    if (m_nHover) return;
    m_nHover = 1;
    // Windows sends WM_MOUSELEAVE once per request, so tracking is asked for again at each entry,
    // when the flag goes from 0 to 1.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
}

void CButtonPic::OnMouseLeave() {
    if (!m_nHover) return;
    m_nHover = 0;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}
