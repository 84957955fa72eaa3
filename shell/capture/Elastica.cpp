/*
 * Draws the small toolbar of the capture window and turns its four buttons into messages to that
 * window. Mouse messages go to m_buttons, which answers with rectangles to repaint and perhaps an
 * action; Apply invalidates the first and posts the second through PostToCapture. The toolbar does
 * none of the work itself and never ends the capture, it only asks its parent. OnInitDialog has to
 * load the images and set the button rectangles before painting and hit testing can use them.
 */
#include "shell/capture/Elastica.h"

#include "framework/skin/BufferedPaint.h"
#include "framework/skin/SkinWindow.h"
#include "shell/capture/CaptureLogic.h"
#include "shell/capture/CatchScreen.h"
#include "shell/host/ClientHost.h"
#include "shell/host/resource.h"

namespace {

constexpr Gdiplus::ARGB kFaceColour = 0xFFECF8FE;
constexpr Gdiplus::ARGB kBorderColour = 0xFF0782BC;

// Right and bottom are exclusive: this button is 42 x 24, the other three 21 x 24. Cancel starts 7
// pixels after save, not 5, to leave room for the separator.
constexpr RECT kFinishRect = {85, 1, 127, 25};
constexpr RECT kCancelRect = {59, 1, 80, 25};
constexpr RECT kSaveRect = {31, 1, 52, 25};
constexpr RECT kPenRect = {5, 1, 26, 25};
// The finish button's hover piece is 48 wide, the button 42.
constexpr int kFinishHoverWidth = 48;
constexpr int kIconWidth = 21;
constexpr int kIconHeight = 24;

// Sprite pieces: y of each icon in shot.png (x 12), of the hover pieces in shotbut.png (x 0).
constexpr int kPenIconY = 72;
// The icons are stacked 24 pixels apart, with the finish piece in the top row at y 0.
constexpr int kSaveIconY = 48;
constexpr int kCancelIconY = 24;
constexpr int kSmallHoverY = 0;
constexpr int kFinishHoverY = 24;

}  // namespace

CElastica::CElastica(IClientHost& host, CWnd* parent) : CDialog(IDD_ELASTICA, parent), m_host(host) {}

CElastica::~CElastica() = default;

// Gives 0 for an unknown id. Apply calls it only with a nonzero action.
UINT CElastica::MessageOf(int button) {
    switch (button) {
        case kFinish:
            return WM_CAPTURE_FINISH;
        case kCancel:
            return WM_CAPTURE_CANCEL;
        case kSave:
            return WM_CAPTURE_SAVE;
        case kPen:
            return WM_CAPTURE_PEN;
        default:
            return 0;
    }
}

BOOL CElastica::OnInitDialog() {
    CDialog::OnInitDialog();
    const CString& skinDir = m_host.SkinFolder();
    // The file name is appended directly, so the skin folder string must end with a separator.
    m_imgIcons = LoadImageFile(skinDir + L"shot.png");
    m_imgHover = LoadImageFile(skinDir + L"shotbut.png");
    m_imgSeparator = LoadImageFile(skinDir + L"shotpl.png");
    // First hit wins in the table's order.
    m_buttons = CSkinButtonSet(kButtons);
    m_buttons.SetRect(kFinish, kFinishRect);
    m_buttons.SetRect(kCancel, kCancelRect);
    m_buttons.SetRect(kSave, kSaveRect);
    m_buttons.SetRect(kPen, kPenRect);
    return TRUE;
}

// Needed because the key goes to the window with the focus: with the toolbar focused, the capture
// window would not get Esc by itself.
BOOL CElastica::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        PostToCapture(WM_KEYDOWN);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CElastica::OnCancel() {
    // Esc through the dialog manager: the capture ends, the toolbar with it.
    PostToCapture(WM_KEYDOWN);
}

// Posts instead of sending, so the toolbar's handler has returned before the capture window acts
// on the message and possibly closes the toolbar.
void CElastica::PostToCapture(UINT msg) const {
    HWND capture = ::GetParent(m_hWnd);
    if (!capture) return;
    // Stands for Esc here, the one message that needs a key code; the others carry zeros.
    if (msg == WM_KEYDOWN) {
        ::PostMessageW(capture, WM_KEYDOWN, VK_ESCAPE, 0);
    } else {
        ::PostMessageW(capture, msg, 0, 0);
    }
}

LRESULT CElastica::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            return TRUE;
        case WM_MOUSEMOVE:
            OnMouseMove(PointFromLParam(lParam));
            return 0;
        case WM_MOUSELEAVE:
            // Windows drops the tracking request once it has delivered this message, so the next
            // mouse move has to ask again.
            m_bTrackingLeave = false;
            Apply(m_buttons.MouseLeave());
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(PointFromLParam(lParam));
            return 0;
        case WM_KEYDOWN:
            // Reached when a message loop skips the pre-translate chain.
            if (wParam == VK_ESCAPE) {
                PostToCapture(WM_KEYDOWN);
                return 0;
            }
            return Default();
        case WM_CLOSE:
            OnClose();
            return Default();
        default:
            return CDialog::WindowProc(msg, wParam, lParam);
    }
}

void CElastica::OnPaint() {
    BufferedPaint paint(m_hWnd, kToolbarWidth, kToolbarHeight);
    if (!paint.IsValid()) return;
    Gdiplus::Graphics& g = paint.Graphics();
    Gdiplus::SolidBrush face{Gdiplus::Color(kFaceColour)};
    g.FillRectangle(&face, 0, 0, kToolbarWidth, kToolbarHeight);
    Gdiplus::Pen border(Gdiplus::Color(kBorderColour), 1.0f);
    g.DrawLine(&border, 1, 0, 135, 0);
    // The last column of the 135 wide toolbar is 134 and the last row of the 26 high one is 25.
    // Line ends beyond that are clipped.
    g.DrawLine(&border, 134, 1, 134, 25);
    g.DrawLine(&border, 0, 25, 135, 25);
    g.DrawLine(&border, 0, 0, 0, 26);

    // Hover pieces are drawn before the icons, which would otherwise be covered by them.
    for (int id : {kPen, kSave, kCancel}) {
        if (m_buttons.Row(id) != kRowHover) continue;
        const RECT& r = m_buttons.Rect(id);
        DrawImagePart(g, m_imgHover.get(), r.left, r.top, kIconWidth, kIconHeight, 0, kSmallHoverY,
                      kIconWidth, kIconHeight);
    }
    if (m_buttons.Row(kFinish) == kRowHover) {
        // From 85 the 48 pixels reach to 132, just short of the border line at 134.
        DrawImagePart(g, m_imgHover.get(), kFinishRect.left, kFinishRect.top, kFinishHoverWidth, kIconHeight,
                      0, kFinishHoverY, kFinishHoverWidth, kIconHeight);
    }
    const struct {
        int id;
        int iconY;
    } icons[] = {{kPen, kPenIconY}, {kSave, kSaveIconY}, {kCancel, kCancelIconY}};
    for (const auto& icon : icons) {
        const RECT& r = m_buttons.Rect(icon.id);
        DrawImagePart(g, m_imgIcons.get(), r.left, r.top, kIconWidth, kIconHeight, 12, icon.iconY, kIconWidth,
                      kIconHeight);
    }
    DrawImagePart(g, m_imgIcons.get(), kFinishRect.left, kFinishRect.top, 42, 24, 0, 0, 42, 24);
    // Stands at x 55 and 56, between save, which ends at 52, and cancel, which starts at 59.
    DrawImagePart(g, m_imgSeparator.get(), kSaveRect.right + 3, 2, 2, 22, 0, 0, 2, 22);
}

void CElastica::Apply(const SkinButtonOutcome& outcome) {
    // Taken by value, because the finish rectangle is widened below, from a right edge of 127 to
    // 133, without touching the outcome.
    for (RECT rect : outcome.repaint) {
        // The finish button's hover piece reaches past its rectangle.
        if (::EqualRect(&rect, &kFinishRect)) rect.right = kFinishRect.left + kFinishHoverWidth;
        ::InvalidateRect(m_hWnd, &rect, FALSE);
    }
    // Action 0 means that nothing was triggered.
    if (outcome.action) PostToCapture(MessageOf(outcome.action));
}

void CElastica::OnMouseMove(POINT point) {
    if (!m_bTrackingLeave) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
        // If the request fails the flag stays false and the next move tries again. Without a leave
        // message a button would stay lit after the mouse has gone.
        m_bTrackingLeave = ::TrackMouseEvent(&track) != FALSE;
    }
    Apply(m_buttons.MouseMove(point));
}

void CElastica::OnLButtonUp(POINT point) {
    // Buttons act on release; WindowProc has no case of its own for the press and passes it to the
    // base class.
    SkinButtonOutcome outcome = m_buttons.ButtonUp(point);
    if (outcome.action) {
        // Acting clears the hover: the next release needs the mouse over it again.
        SkinButtonOutcome off = m_buttons.MouseLeave();
        // The repaint lists are joined and the action is kept, so one Apply both removes the
        // highlight and posts the message.
        outcome.repaint.insert(outcome.repaint.end(), off.repaint.begin(), off.repaint.end());
    }
    Apply(outcome);
}

// Releases what OnInitDialog loaded, before WindowProc passes WM_CLOSE on to default handling.
void CElastica::OnClose() {
    m_imgIcons.reset();
    m_imgHover.reset();
    m_imgSeparator.reset();
}
