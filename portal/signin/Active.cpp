#include "portal/signin/Active.h"

#include "framework/skin/SkinWindow.h"
#include "shell/host/MainTimers.h"
#include "shell/host/resource.h"

namespace {

constexpr int kCloseRowHeight = 13;
// Black at the least alpha: no eye sees it, but a layered window's fully
// transparent pixels let clicks through to what lies below.
constexpr Gdiplus::ARGB kUnseenArgb = 0x01000000;

bool Inside(const RECT& rect, POINT point) {
    return ::PtInRect(&rect, point) != FALSE;
}

}  // namespace

CActive::CActive(IClientHost& host) : CDialog(IDD_LOGIN), m_host(host) {}

CActive::~CActive() {
    if (IsWindow()) DestroyWindow();
}

bool CActive::Create() {
    return CDialog::Create(IDD_LOGIN, CWnd::FromHandlePermanent(m_host.HostWindow())) != FALSE;
}

BOOL CActive::OnInitDialog() {
    CDialog::OnInitDialog();
    const CString& skinDir = m_host.SkinFolder();
    m_imgClose = LoadImageFile(skinDir + L"closet.png");
    m_imgPicture = LoadImageFile(skinDir + L"activite.png");
    m_rcClose = RECT{kWidth - 24, 10, kWidth - 11, 23};
    m_rcAction = RECT{81, 92, 188, 120};
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    DrawLayered();
    return TRUE;
}

void CActive::DrawLayered() {
    auto bitmap = std::make_unique<LayeredBitmap>(kWidth, kHeight);
    // A missing picture leaves the window transparent; its spots still answer.
    bitmap->Paint([&](Gdiplus::Graphics& g) {
        if (!m_imgPicture) {
            Gdiplus::SolidBrush unseen{Gdiplus::Color(kUnseenArgb)};
            for (const RECT* spot : {&m_rcAction, &m_rcClose}) {
                g.FillRectangle(&unseen, static_cast<INT>(spot->left), static_cast<INT>(spot->top),
                                static_cast<INT>(spot->right - spot->left),
                                static_cast<INT>(spot->bottom - spot->top));
            }
        }
        DrawImageScaled(g, m_imgPicture.get(), 0, 0, kWidth, kHeight);
        DrawSpriteRow(g, m_imgClose.get(), m_bCloseHover ? 1 : 0, kCloseRowHeight, m_rcClose);
    });
    PushLayeredBitmap(m_hWnd, *bitmap);
    m_lastDrawn = std::move(bitmap);
}

LRESULT CActive::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_MOUSEMOVE:
            OnMouseMove(PointFromLParam(lParam));
            return Default();
        case WM_LBUTTONUP:
            OnLButtonUp(PointFromLParam(lParam));
            return Default();
        default:
            return CDialog::WindowProc(msg, wParam, lParam);
    }
}

void CActive::OnMouseMove(POINT point) {
    if (Inside(m_rcClose, point)) {
        if (!m_bCloseHover) {
            m_bCloseHover = true;
            DrawLayered();
        }
        return;
    }
    if (Inside(m_rcAction, point)) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return;
    }
    if (m_bCloseHover) {
        m_bCloseHover = false;
        DrawLayered();
    }
}

void CActive::OnLButtonUp(POINT point) {
    // The close box counts only after the mouse came over it.
    if (Inside(m_rcClose, point) && m_bCloseHover) {
        m_bCloseHover = false;
        DrawLayered();
        m_host.ArmTimer(IDT_ACTIVITY_CLOSE, kActivityCloseMs);
    } else if (Inside(m_rcAction, point)) {
        m_host.ArmTimer(IDT_ACTIVITY, kActivityCloseMs);
    }
}

BOOL CActive::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F10) {
        m_host.ToggleShow();
        return TRUE;
    }
    // Esc does not close the pop-up.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CActive::OnCancel() {
    m_imgPicture.reset();
    m_imgClose.reset();
    CDialog::OnCancel();
}
