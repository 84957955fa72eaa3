#include "alarm/DelMsg.h"

#include <memory>

#include "alarm/VelalarmDlg.h"
#include "alarm/resource.h"
#include "framework/skin/BufferedPaint.h"
#include "framework/skin/SkinFrame.h"
#include "framework/skin/SkinWindow.h"

const wchar_t kDelMsgTitle[] = L"删除闹钟";
const wchar_t kDelMsgQuestion[] = L"确认删除闹钟？";

namespace {

const wchar_t kOkLabel[] = L"确定";
const wchar_t kCancelLabel[] = L"取消";
constexpr Gdiplus::ARGB kLightText = 0xFFE0FFFF;
constexpr Gdiplus::ARGB kDarkText = 0xFF303030;

}  // namespace

CDelMsg::CDelMsg(CWnd* owner) : CDialog(IDD_DEL_MSG, owner) {
    // The close button hovers on its own: moving between "确定" and "取消"
    // swaps their looks and leaves it alone.
    m_buttons.Add(kCloseButton, SkinButtonKind::kPromotion, RECT{m_nWidth - 24, 10, m_nWidth - 8, 26});
    m_buttons.Add(kOkButton, SkinButtonKind::kPress, RECT{61, 127, 129, 153});
    m_buttons.Add(kCancelButton, SkinButtonKind::kPress, RECT{159, 127, 227, 153});
}

void CDelMsg::InitLayout() {
    LoadPngResource(IDB_DEL_OK, m_pImgOk);
    LoadPngResource(IDB_DEL_CANCEL, m_pImgCancel);
    m_buttons.SetRect(kCloseButton, RECT{m_nWidth - 24, 10, m_nWidth - 8, 26});
    m_buttons.SetRect(kOkButton, RECT{61, 127, 129, 153});
    m_buttons.SetRect(kCancelButton, RECT{159, 127, 227, 153});
}

BOOL CDelMsg::OnInitDialog() {
    InitLayout();
    HRGN region = ::CreateRoundRectRgn(0, 0, m_nWidth + 1, m_nHeight + 1, 4, 4);
    if (!::SetWindowRgn(m_hWnd, region, FALSE)) ::DeleteObject(region);
    // Centred on the width both ways: with the 300 x 400 main dialog at
    // (X, Y) the box stands at (X, Y + 100).
    int parentWidth = m_rcParent.right - m_rcParent.left, parentHeight = m_rcParent.bottom - m_rcParent.top;
    int x = m_rcParent.left + (parentWidth - 300) / 2;
    int y = m_rcParent.top + (parentHeight - 300) / 2 + 50;
    SetWindowPos(HWND_TOPMOST, x, y, 300, 300, 0);
    SetWindowText(kDelMsgTitle);
    m_font.family = std::make_unique<Gdiplus::FontFamily>(kFaceSimSun);
    m_font.font = std::make_unique<Gdiplus::Font>(m_font.family.get(), 11.0f, Gdiplus::FontStyleRegular,
                                                  Gdiplus::UnitPoint);
    return TRUE;
}

LRESULT CDelMsg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_MOUSEMOVE:
            Apply(m_buttons.MouseMove(PointFromLParam(lParam)));
            return Default();
        case WM_LBUTTONDOWN:
            Apply(m_buttons.ButtonDown(PointFromLParam(lParam)));
            return Default();
        case WM_LBUTTONUP: {
            SkinButtonOutcome outcome = m_buttons.ButtonUp(PointFromLParam(lParam));
            Apply(outcome);
            if (outcome.action == kOkButton) OnOK();
            if (outcome.action == kCloseButton || outcome.action == kCancelButton) OnCancel();
            return Default();
        }
        case WM_CLOSE:
            return Default();
        default:
            return CDialog::WindowProc(msg, wParam, lParam);
    }
}

void CDelMsg::Apply(const SkinButtonOutcome& outcome) {
    for (const RECT& rect : outcome.repaint) ::InvalidateRect(m_hWnd, &rect, FALSE);
}

void CDelMsg::OnPaint() {
    BufferedPaint paint(m_hWnd, m_nWidth, m_nHeight);
    if (!paint.IsValid()) return;
    Gdiplus::Graphics& graphics = paint.Graphics();
    const AlarmSkinImages* skin = g_pMainDlg ? &g_pMainDlg->Skin() : nullptr;
    DrawSkinFrame(graphics, skin ? skin->frame.get() : nullptr, m_nWidth, m_nHeight);
    Gdiplus::SolidBrush body{Gdiplus::Color(0xFFFAFAFA)};
    graphics.FillRectangle(&body, 2, 32, m_nWidth - 4, m_nHeight - 34);
    if (skin) DrawImageScaled(graphics, skin->icon.get(), 14, 10, 16, 16);
    DrawSkinText(graphics, kDelMsgTitle, m_font, 30, 10, kLightText);
    if (skin) m_buttons.Draw(graphics, kCloseButton, skin->close.get(), 16);
    m_buttons.Draw(graphics, kOkButton, m_pImgOk.get(), 26);
    m_buttons.Draw(graphics, kCancelButton, m_pImgCancel.get(), 26);
    if (skin) DrawImagePart(graphics, skin->clock.get(), 54, 50, 58, 54, 0, 54, 58, 54);
    DrawSkinText(graphics, kDelMsgQuestion, m_font, 144, 73, kDarkText);
    const RECT& ok = m_buttons.Rect(kOkButton);
    const RECT& cancel = m_buttons.Rect(kCancelButton);
    DrawSkinText(graphics, kOkLabel, m_font, static_cast<float>(ok.left + 18), static_cast<float>(ok.top + 5),
                 kLightText);
    DrawSkinText(graphics, kCancelLabel, m_font, static_cast<float>(cancel.left + 18),
                 static_cast<float>(ok.top + 5), kDarkText);
}
