/*
 * Lays out and paints the close box of the sign-in dialogs, turns a release on it into WM_CLOSE,
 * and finds the window that a new dialog has to be modal over. Layout depends on the dialog's
 * size, so a resize needs another call; painting and button actions then work from the same
 * m_buttons set.
 */
#include "portal/signin/SignInDialogFrame.h"

#include "framework/Dialog.h"
#include "framework/skin/GdiPlusImage.h"

const wchar_t kSignInLoadingText[] =
    L"\u6b63\u5728\u52a0\u8f7d\u4e2d\uff0c\u8bf7\u7a0d\u540e.....";  // "正在加载中，请稍后....."

namespace {

constexpr int kCloseRowHeight = 30;
constexpr int kCornerRadius = 4;

struct OwnerSearch {
    HWND host;
    CWnd* found;
};

BOOL CALLBACK FindModalOver(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<OwnerSearch*>(param);
    if (window == search->host || !::IsWindowVisible(window)) return TRUE;
    // GA_ROOTOWNER follows the whole chain of parents and owners, so a dialog owned by another
    // dialog over the host still counts.
    if (::GetAncestor(window, GA_ROOTOWNER) != search->host) return TRUE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window));
    if (!dialog || !dialog->IsModal()) return TRUE;
    // Windows come topmost first.
    search->found = dialog;
    // Stops the enumeration, so that a dialog lower down cannot replace the one found.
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

CSignInDialogFrame::CSignInDialogFrame(UINT templateId, CWnd* owner) : CSkinPopup(templateId, owner) {
    m_buttons = CSkinButtonSet(kButtons);
    TrackMouseLeave();
}

void CSignInDialogFrame::Layout(int width, int height) {
    // A 30 pixel square one pixel off the edges: at width 540 it spans x 509 to 539.
    m_buttons.SetRect(kCloseButton, RECT{width - 31, 1, width - 1, 31});
    // A press there drags; a release never does: with the button already up
    // the window would follow the mouse until the next click.
    SetDragArea(RECT{0, 0, width - 30, 35});
    SetShape(width, height, kCornerRadius);
}

void CSignInDialogFrame::OnButtonAction(int id) {
    if (id == kCloseButton) SendMessage(WM_CLOSE);
}

void CSignInDialogFrame::PaintClose(Gdiplus::Graphics& graphics, Gdiplus::Image* closeImage) const {
    m_buttons.Draw(graphics, kCloseButton, closeImage, kCloseRowHeight);
}
