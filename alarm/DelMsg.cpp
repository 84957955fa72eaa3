/*
 * Lays out, paints and answers the box that asks before a reminder is deleted. SetParentRect has
 * to be called first, since OnInitDialog computes the position from that rectangle; it also loads
 * the button images and creates the font that PaintPopup draws with. Button presses arrive in
 * OnButtonAction and end the dialog through OnOK or OnCancel. The frame, icon, close and clock
 * images are borrowed from the main dialog's skin through g_pMainDlg.
 */
#include "alarm/DelMsg.h"

#include <memory>

#include "alarm/VelalarmDlg.h"
#include "alarm/resource.h"
#include "framework/skin/SkinFrame.h"

const wchar_t kDelMsgTitle[] = L"删除闹钟";
const wchar_t kDelMsgQuestion[] = L"确认删除闹钟？";

namespace {

const wchar_t kOkLabel[] = L"确定";
const wchar_t kCancelLabel[] = L"取消";
constexpr Gdiplus::ARGB kLightText = 0xFFE0FFFF;
constexpr Gdiplus::ARGB kDarkText = 0xFF303030;
constexpr int kWidth = 300;
constexpr int kHeight = 170;
constexpr RECT kCloseRect = {kWidth - 24, 10, kWidth - 8, 26};
constexpr RECT kOkRect = {61, 127, 129, 153};
constexpr RECT kCancelRect = {159, 127, 227, 153};

}  // namespace

// The rectangles are set here already, so ButtonRect gives the real layout before the dialog's
// window exists.
CDelMsg::CDelMsg(CWnd* owner) : CSkinPopup(IDD_DEL_MSG, owner) {
    m_buttons = CSkinButtonSet(kButtons);
    m_buttons.SetRect(kCloseButton, kCloseRect);
    m_buttons.SetRect(kOkButton, kOkRect);
    m_buttons.SetRect(kCancelButton, kCancelRect);
}

void CDelMsg::InitLayout() {
    LoadPngResource(IDB_DEL_OK, m_pImgOk);
    LoadPngResource(IDB_DEL_CANCEL, m_pImgCancel);
    m_buttons.SetRect(kCloseButton, kCloseRect);
    m_buttons.SetRect(kOkButton, kOkRect);
    m_buttons.SetRect(kCancelButton, kCancelRect);
}

BOOL CDelMsg::OnInitDialog() {
    InitLayout();
    SetShape(kWidth, kHeight, 4, false);
    // Centred on the width both ways, and as high as wide (the region shows
    // the box's own height): with the 300 x 400 main dialog at (X, Y) the
    // box stands at (X, Y + 100).
    int parentWidth = m_rcParent.right - m_rcParent.left, parentHeight = m_rcParent.bottom - m_rcParent.top;
    // If SetParentRect was not called, the rectangle is all zero and the computed place is (-150,
    // -100), partly outside the primary screen.
    int x = m_rcParent.left + (parentWidth - kWidth) / 2;
    int y = m_rcParent.top + (parentHeight - kWidth) / 2 + 50;
    PlaceTopmost(x, y, kWidth);
    SetWindowText(kDelMsgTitle);
    m_font.family = std::make_unique<Gdiplus::FontFamily>(kFaceSimSun);
    m_font.font = std::make_unique<Gdiplus::Font>(m_font.family.get(), 11.0f, Gdiplus::FontStyleRegular,
                                                  Gdiplus::UnitPoint);
    return TRUE;
}

void CDelMsg::OnButtonAction(int id) {
    if (id == kOkButton) OnOK();
    if (id == kCloseButton || id == kCancelButton) OnCancel();
}

void CDelMsg::PaintPopup(Gdiplus::Graphics& graphics) {
    // Without a main dialog the parts taken from its skin are left out, but the body, the two
    // labelled buttons and the texts are still drawn.
    const AlarmSkinImages* skin = g_pMainDlg ? &g_pMainDlg->Skin() : nullptr;
    DrawSkinFrame(graphics, skin ? skin->frame.get() : nullptr, kWidth, kHeight);
    Gdiplus::SolidBrush body{Gdiplus::Color(0xFFFAFAFA)};
    // Covers x 2 to 298 and y 32 to 168, so the title strip above and a 2-pixel edge of the frame
    // stay visible; it must come after DrawSkinFrame.
    graphics.FillRectangle(&body, 2, 32, kWidth - 4, kHeight - 34);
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
