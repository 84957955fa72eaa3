#include "portal/signin/SignInDialogFrame.h"

#include "framework/Dialog.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/SkinWindow.h"

const wchar_t kSignInLoadingText[] =
    L"\u6b63\u5728\u52a0\u8f7d\u4e2d\uff0c\u8bf7\u7a0d\u540e.....";  // "正在加载中，请稍后....."

namespace {

constexpr int kCloseRowHeight = 30;
constexpr int kCornerRadius = 4;

bool Inside(const RECT& rect, POINT point) {
    return ::PtInRect(&rect, point) != FALSE;
}

struct OwnerSearch {
    HWND host;
    CWnd* found;
};

BOOL CALLBACK FindModalOver(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<OwnerSearch*>(param);
    if (window == search->host || !::IsWindowVisible(window)) return TRUE;
    if (::GetAncestor(window, GA_ROOTOWNER) != search->host) return TRUE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window));
    if (!dialog || !dialog->IsModal()) return TRUE;
    // Windows come topmost first.
    search->found = dialog;
    return FALSE;
}

}  // namespace

CWnd* SignInDialogOwner(HWND host) {
    OwnerSearch search = {host, nullptr};
    if (host)
        ::EnumThreadWindows(::GetWindowThreadProcessId(host, nullptr), &FindModalOver,
                            reinterpret_cast<LPARAM>(&search));
    return search.found ? search.found : CWnd::FromHandlePermanent(host);
}

void SignInDialogFrame::Layout(HWND dialog, int width, int height) {
    m_rcClose = RECT{width - 31, 1, width - 1, 31};
    m_rcCaption = RECT{0, 0, width - 30, 35};
    SetRoundedRegion(dialog, width, height, kCornerRadius);
}

void SignInDialogFrame::OnMouseMove(HWND dialog, POINT point) {
    if (!Inside(m_rcClose, point)) {
        m_bCloseHover = false;
        ::InvalidateRect(dialog, &m_rcClose, FALSE);
    } else if (!m_bCloseHover) {
        m_bCloseHover = true;
        ::InvalidateRect(dialog, &m_rcClose, FALSE);
    }
    if (!m_bTracking) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, dialog, 0};
        m_bTracking = ::TrackMouseEvent(&track) != FALSE;
    }
}

void SignInDialogFrame::OnMouseLeave(HWND dialog) {
    if (!m_bTracking) return;
    m_bTracking = false;
    m_bCloseHover = false;
    ::InvalidateRect(dialog, &m_rcClose, FALSE);
}

void SignInDialogFrame::OnLButtonDown(HWND dialog, POINT point) const {
    if (!Inside(m_rcClose, point) && Inside(m_rcCaption, point)) StartCaptionDrag(dialog);
}

void SignInDialogFrame::OnLButtonUp(HWND dialog, POINT point) const {
    // No drag begins here: with the button already up the window would
    // follow the mouse until the next click.
    if (Inside(m_rcClose, point)) ::SendMessageW(dialog, WM_CLOSE, 0, 0);
}

void SignInDialogFrame::PaintClose(Gdiplus::Graphics& graphics, Gdiplus::Image* closeImage) const {
    DrawSpriteRow(graphics, closeImage, m_bCloseHover ? 1 : 0, kCloseRowHeight, m_rcClose);
}
