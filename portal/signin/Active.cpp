/*
 * Loads two pictures, draws them on a layered window and turns releases on two hot spots into host
 * timers. OnInitDialog sets the rectangles that painting and hit tests share, so it must run
 * before either. Neither spot closes the window here; OnCancel drops the pictures, and the
 * destructor ends the window.
 */
#include "portal/signin/Active.h"

#include "shell/host/MainTimers.h"
#include "shell/host/resource.h"

namespace {

constexpr int kCloseRowHeight = 13;
// Black at the least alpha: no eye sees it, but a layered window's fully
// transparent pixels let clicks through to what lies below.
constexpr Gdiplus::ARGB kUnseenArgb = 0x01000000;

}  // namespace

CActive::CActive(IClientHost& host) : CSkinPopup(IDD_LOGIN, nullptr, Surface::kLayered), m_host(host) {}

CActive::~CActive() {
    // Close only hides the window, so its handle can last until here; it ends while the members
    // its messages use still exist.
    if (IsWindow()) DestroyWindow();
}

bool CActive::Create() {
    return CSkinPopup::Create(IDD_LOGIN, CWnd::FromHandlePermanent(m_host.HostWindow())) != FALSE;
}

BOOL CActive::OnInitDialog() {
    CSkinPopup::OnInitDialog();
    const CString& skinDir = m_host.SkinFolder();
    m_imgClose = LoadImageFile(skinDir + L"closet.png");
    m_imgPicture = LoadImageFile(skinDir + L"activite.png");
    m_buttons = CSkinButtonSet(kButtons);
    // 13 x 13 pixels, from x = 272 - 24 = 248 to 261, matching kCloseRowHeight.
    m_buttons.SetRect(kCloseButton, RECT{kWidth - 24, 10, kWidth - 11, 23});
    m_rcAction = RECT{81, 92, 188, 120};
    SetShape(kWidth, kHeight, 0);
    SizeToShape();
    Redraw();
    return TRUE;
}

void CActive::PaintPopup(Gdiplus::Graphics& g) {
    // A missing picture leaves the window transparent; its spots still answer.
    if (!m_imgPicture) {
        Gdiplus::SolidBrush unseen{Gdiplus::Color(kUnseenArgb)};
        const RECT* spots[] = {&m_rcAction, &CloseRect()};
        for (const RECT* spot : spots) {
            g.FillRectangle(&unseen, static_cast<INT>(spot->left), static_cast<INT>(spot->top),
                            static_cast<INT>(spot->right - spot->left),
                            static_cast<INT>(spot->bottom - spot->top));
        }
    }
    DrawImageScaled(g, m_imgPicture.get(), 0, 0, kWidth, kHeight);
    m_buttons.Draw(g, kCloseButton, m_imgClose.get(), kCloseRowHeight);
}

bool CActive::OnSpotMouseMove(POINT point) {
    if (!::PtInRect(&m_rcAction, point)) return false;
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    return true;
}

void CActive::OnButtonAction(int id) {
    if (id != kCloseButton) return;
    // Reset first, as the window stays up until the timer fires.
    Apply(m_buttons.ToNormal(kCloseButton));
    m_host.ArmTimer(IDT_ACTIVITY_CLOSE, kActivityCloseMs);
}

void CActive::OnSpotButtonUp(POINT point) {
    if (::PtInRect(&m_rcAction, point)) m_host.ArmTimer(IDT_ACTIVITY, kActivityCloseMs);
}

BOOL CActive::PreTranslateMessage(MSG* msg) {
    // Windows sends F10 as a system key, so a WM_KEYDOWN test would miss it.
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F10) {
        m_host.ToggleShow();
        return TRUE;
    }
    // Esc does not close the pop-up.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
    return CSkinPopup::PreTranslateMessage(msg);
}

void CActive::OnCancel() {
    // Only OnInitDialog loads the pictures, so a repaint after this takes PaintPopup's no-picture
    // branch.
    m_imgPicture.reset();
    m_imgClose.reset();
    CSkinPopup::OnCancel();
}
