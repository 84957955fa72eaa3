#include "shell/fullscreen/FullDlg.h"

#include "framework/skin/LayeredDraw.h"
#include "shell/host/MainTimers.h"
#include "shell/host/resource.h"

const wchar_t kFullBarPicture[] = L"fullbk.png";

namespace {

constexpr UINT kLeaveFullScreenMs = 100;

}  // namespace

CFullDlg::CFullDlg(IClientHost& host, CFullScreenMode& mode)
    : CDialog(IDD_FULL_BAR), m_host(host), m_mode(mode) {}

CFullDlg::~CFullDlg() = default;

bool CFullDlg::Create() {
    return CDialog::Create(IDD_FULL_BAR, CWnd::FromHandlePermanent(m_host.HostWindow())) != FALSE;
}

BOOL CFullDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_background = LoadImageFile(m_host.SkinFolder() + kFullBarPicture);
    // The creator moves the bar to its place afterwards.
    SetWindowPos(HWND_TOPMOST, 0, 0, m_nWidth, m_nHeight, SWP_NOACTIVATE);
    DrawLayered();
    return TRUE;
}

void CFullDlg::DrawLayered() {
    // Without the picture the bar is fully transparent: still there, and
    // the main window's own Esc and F11 still leave full screen.
    DrawLayeredImage(m_hWnd, m_background.get(), m_nWidth, m_nHeight);
}

void CFullDlg::OnOK() {}

void CFullDlg::OnCancel() {
    m_background.reset();
}

LRESULT CFullDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_MOUSEMOVE:
            OnMouseMove();
            break;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            break;
        case WM_LBUTTONDOWN:
            OnLButtonDown();
            break;
        case WM_LBUTTONUP:
            OnLButtonUp();
            break;
        default:
            break;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

void CFullDlg::TrackLeave() {
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
}

void CFullDlg::OnMouseMove() {
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    if (m_mode.BarHovered()) return;
    m_mode.SetBarHover(true);
    TrackLeave();
}

void CFullDlg::OnMouseLeave() {
    // A press carried off the bar is no click on it any more.
    m_bPressed = false;
    if (!m_mode.BarHovered()) return;
    m_mode.SetBarHover(false);
    m_host.ArmTimer(IDT_FULLBAR_HIDE, kFullBarHideMs);
}

void CFullDlg::OnLButtonDown() {
    m_bPressed = true;
    // A press without a move before it (the bar slid in under a still
    // mouse) must still hear that the mouse left.
    if (!m_mode.BarHovered()) OnMouseMove();
}

void CFullDlg::OnLButtonUp() {
    // Only a press that began on the bar and ends on it leaves full screen;
    // every release ends the press.
    const bool click = m_bPressed;
    m_bPressed = false;
    if (click) m_host.ArmTimer(IDT_LEAVE_FULLSCREEN, kLeaveFullScreenMs);
}

BOOL CFullDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_F11)) {
        // Leaving deletes this bar: nothing of it may be touched afterwards,
        // and the message is consumed so that the pre-translate walk stops.
        m_host.LeaveFullScreen();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}
