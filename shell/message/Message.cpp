/*
 * Shows a small modal box as either a notice with an optional link or the settings choices.
 * SetMessage has to run before DoModal, because OnInitDialog picks the size and the layout from
 * the stored mode. OnInitDialog also turns the stored settings into check states, and the painting
 * and mouse handlers then work on these same states and rectangles. Clicks change the check states
 * alone; OnOK carries them over to ClientState.
 */
#include "shell/message/Message.h"

#include "framework/skin/SkinFrame.h"
#include "shell/host/ClientHost.h"
#include "shell/host/ClientState.h"
#include "shell/host/MainWndLayout.h"
#include "shell/settings/AutoStart.h"

namespace {

using Gdiplus::Color;

// Colours are in ARGB order; the leading FF makes each one fully opaque.
constexpr Gdiplus::ARGB kTextColor = 0xFF3A3F36;
constexpr Gdiplus::ARGB kLinkColor = 0xFF0EAEFE;
constexpr Gdiplus::ARGB kButtonTextColor = 0xFF303030;
constexpr Gdiplus::ARGB kSeparatorColor = 0xFFE0E7EA;

constexpr int kCloseRowHeight = 30;
constexpr int kButtonRowHeight = 26;
// Width of one frame in checkm.png. The check state is passed as the frame number, so the order of
// CheckState has to match the order of the frames.
constexpr int kCheckFrameWidth = 14;

// The title labels of titlebar.png: 90 x 18 rows.
constexpr int kTitleLabelWidth = 90;
constexpr int kTitleLabelHeight = 18;
constexpr int kSettingsLabelY = 0;
// Rows are 18 high, so 72 is the top of the fifth one (4 x 18).
constexpr int kNoticeLabelY = 72;

const wchar_t kTextCloseHeading[] = L"\u70b9\u51fb\u5173\u95ed\u6309\u94ae\uff1a";  // "点击关闭按钮："
const wchar_t kTextExit[] = L"\u76f4\u63a5\u9000\u51fa";                            // "直接退出"
const wchar_t kTextTray[] = L"\u6700\u5c0f\u5316\u5230\u6258\u76d8";                // "最小化到托盘"
const wchar_t kTextStartHeading[] = L"\u542f\u52a8\u8bbe\u7f6e\uff1a";              // "启动设置："
const wchar_t kTextAutoStart[] =
    L"\u5f00\u673a\u81ea\u52a8\u542f\u52a8\u5ba2\u6237\u7aef";  // "开机自动启动客户端"
const wchar_t kTextOK[] = L"\u786e\u5b9a";                      // "确定"
const wchar_t kTextCancel[] = L"\u53d6\u6d88";                  // "取消"

// Hovering doesn't alter the choice: states 2 and 3 count as checked, 0 and 1 as unchecked.
bool IsChecked(int state) {
    return state == kChecked || state == kCheckedHover;
}

}  // namespace

// The link style is passed even for an empty link; PaintMessage then leaves the link line out.
INT_PTR RunClientMessage(IClientHost& host, const CString& text, const CString& link) {
    CMessage box(host, host.State());
    box.SetMessage(kMessageModeMessage, text, kMessageStyleWithLink, link);
    return box.DoModal();
}

CMessage::CMessage(IClientHost& host, ClientState& state, CWnd* parent)
    : CSkinPopup(IDD_MESSAGE, parent), m_host(host), m_state(state) {}

CMessage::~CMessage() = default;

void CMessage::SetMessage(int mode, const CString& text, int style, const CString& link) {
    m_nMode = mode;
    m_strText = text;
    m_nStyle = style;
    m_strLink = link;
    // Has to match the box PaintMessage draws the link in: 40 + 260 gives the right edge 300, 70 +
    // 100 the bottom edge 170.
    m_rcLink = link.IsEmpty() ? HiddenRect() : RECT{40, 70, 300, 170};
}

BOOL CMessage::OnInitDialog() {
    CSkinPopup::OnInitDialog();
    const CString& skinDir = m_host.SkinFolder();
    m_imgClose = LoadImageFile(skinDir + L"closem.png");
    m_imgCheck = LoadImageFile(skinDir + L"checkm.png");
    m_imgButton = LoadImageFile(skinDir + L"btn.png");
    m_imgFrame = LoadImageFile(skinDir + L"message.png");

    const int closeType = m_state.CloseType();
    // Any close type but 0 means exit, 0 means tray, so exactly one of the pair starts checked.
    // The states are filled in message mode too, where OnOK reads them back as well.
    m_nStateExit = closeType != 0 ? kChecked : kUnchecked;
    m_nStateTray = closeType != 0 ? kUnchecked : kChecked;
    m_nStateAutoStart = m_state.AutoStart() ? kChecked : kUnchecked;

    int width = 260;
    int height = 140;
    if (m_nMode == kMessageModeSettings) {
        width = 340;
        height = 200;
        m_rcExitChoice = {40, 66, 54, 80};
        m_rcTrayChoice = {40, 86, 54, 100};
        m_rcAutoStart = {40, 136, 54, 150};
    } else {
        // A notice has no choices, so their rectangles are emptied for the mouse handlers, which
        // test them in both modes.
        m_rcExitChoice = m_rcTrayChoice = m_rcAutoStart = RECT{};
    }
    m_buttons = CSkinButtonSet(kButtons);
    // The button rectangles hang off the right and bottom edges. In the settings box (340 x 200)
    // OK becomes {140, 165, 229, 191}: 89 wide and 26 high, the same height as kButtonRowHeight.
    m_buttons.SetRect(kBoxClose, {width - 31, 1, width - 1, 31});
    m_buttons.SetRect(kBoxOK, {width - 200, height - 35, width - 111, height - 9});
    m_buttons.SetRect(kBoxCancel, {width - 101, height - 35, width - 12, height - 9});
    SetDragArea({0, 0, width, 30});

    SetShape(width, height, 4);
    // Over the main window, at its new size.
    CentreOverOwner();

    m_font = CreateDialogFont();
    return TRUE;
}

LRESULT CMessage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // The images and the font are released while the window is being destroyed, without
        // waiting for the CMessage object to go.
        case WM_DESTROY:
            OnDestroy();
            return Default();
        default:
            return CSkinPopup::WindowProc(msg, wParam, lParam);
    }
}

void CMessage::PaintPopup(Gdiplus::Graphics& g) {
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    // The frame goes first, since everything after it is painted on top.
    DrawSkinFrame(g, m_imgFrame.get(), Width(), Height());
    m_buttons.Draw(g, kBoxClose, m_imgClose.get(), kCloseRowHeight);
    if (m_nMode == kMessageModeSettings) {
        PaintSettings(g);
    } else {
        PaintMessage(g);
    }
    PaintButtons(g);
    PaintTitleLabel(g);
}

void CMessage::PaintSettings(Gdiplus::Graphics& g) {
    DrawSpriteFrame(g, m_imgCheck.get(), m_nStateExit, kCheckFrameWidth, m_rcExitChoice);
    DrawSpriteFrame(g, m_imgCheck.get(), m_nStateTray, kCheckFrameWidth, m_rcTrayChoice);
    DrawSpriteFrame(g, m_imgCheck.get(), m_nStateAutoStart, kCheckFrameWidth, m_rcAutoStart);

    // The fallback face sits higher in its box: the choice texts move down
    // to stay level with their check boxes.
    const int shift = m_font.fallback ? 2 : 0;
    // Headings keep their place. With the fallback face the choice texts start at 66, 86 and 136,
    // which are the tops of their check boxes.
    const struct {
        const wchar_t* text;
        int x, y;
    } texts[] = {
        {kTextCloseHeading, 40, 44},  {kTextExit, 60, 64 + shift},       {kTextTray, 60, 84 + shift},
        {kTextStartHeading, 40, 115}, {kTextAutoStart, 60, 134 + shift},
    };
    Gdiplus::SolidBrush brush{Color(kTextColor)};
    Gdiplus::StringFormat format;
    for (const auto& item : texts) {
        g.DrawString(item.text, -1, m_font.font.get(), BoxF(item.x, item.y, 200, 20), &format, &brush);
    }
    Gdiplus::Pen separator(Color(kSeparatorColor), 1.0f);
    // Runs between the tray choice, which ends at 100, and the start heading at 115.
    g.DrawLine(&separator, 10, 108, Width() - 10, 108);
}

void CMessage::PaintMessage(Gdiplus::Graphics& g) {
    Gdiplus::SolidBrush brush{Color(kTextColor)};
    Gdiplus::StringFormat format;
    if (m_nStyle == kMessageStyleWithLink) {
        g.DrawString(m_strText, -1, m_font.font.get(), BoxF(40, 50, 190, 40), &format, &brush);
        if (!m_strLink.IsEmpty()) {
            Gdiplus::SolidBrush linkBrush{Color(kLinkColor)};
            g.DrawString(m_strLink, -1, m_font.font.get(), BoxF(40, 70, 260, 100), &format, &linkBrush);
        }
    } else {
        g.DrawString(m_strText, -1, m_font.font.get(), BoxF(40, 40, 190, 60), &format, &brush);
    }
}

void CMessage::PaintButtons(Gdiplus::Graphics& g) {
    Gdiplus::SolidBrush brush{Color(kButtonTextColor)};
    Gdiplus::StringFormat format;
    const struct {
        int id;
        const wchar_t* text;
    } faces[] = {{kBoxOK, kTextOK}, {kBoxCancel, kTextCancel}};
    for (const auto& face : faces) {
        m_buttons.Draw(g, face.id, m_imgButton.get(), kButtonRowHeight);
        // The caption is placed relative to the button, so it follows the layout: OK at (140, 165)
        // gets its text at (158, 170).
        const RECT& rect = m_buttons.Rect(face.id);
        g.DrawString(face.text, -1, m_font.font.get(), PointAt(rect.left + 18, rect.top + 5), &format,
                     &brush);
    }
}

void CMessage::PaintTitleLabel(Gdiplus::Graphics& g) {
    // The main window loaded the dialogs' title labels once for all of them.
    Gdiplus::Image* labels = m_host.DialogTitleLabels();
    const int labelY = m_nMode == kMessageModeSettings ? kSettingsLabelY : kNoticeLabelY;
    DrawImagePart(g, labels, 5, 7, kTitleLabelWidth, kTitleLabelHeight, 0, labelY, kTitleLabelWidth,
                  kTitleLabelHeight);
}

void CMessage::OnButtonAction(int id) {
    switch (id) {
        case kBoxOK:
            OnOK();
            break;
        case kBoxClose:
        case kBoxCancel:
            // Settings are written in OnOK alone, so leaving this way drops the changed check
            // states.
            OnCancel();
            break;
    }
}

bool CMessage::OnSpotMouseMove(POINT point) {
    // The table holds references, so changing choice.state changes the member itself.
    const struct {
        const RECT& rect;
        int& state;
    } choices[] = {
        {m_rcExitChoice, m_nStateExit}, {m_rcTrayChoice, m_nStateTray}, {m_rcAutoStart, m_nStateAutoStart}};
    for (const auto& choice : choices) {
        if (PointInRect(choice.rect, point)) {
            // Hovering moves a state up by one, 0 to 1 or 2 to 3. The click handlers act on hover
            // states only, so this step has to come before a click.
            if (choice.state == kUnchecked) choice.state = kUncheckedHover;
            if (choice.state == kChecked) choice.state = kCheckedHover;
            Repaint(choice.rect);
            return true;
        }
    }
    if (PointInRect(m_rcLink, point)) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return true;
    }
    // Off everything: the choices lose their hover, as the buttons do.
    for (const auto& choice : choices) {
        if (choice.state == kUncheckedHover) choice.state = kUnchecked;
        if (choice.state == kCheckedHover) choice.state = kChecked;
        Repaint(choice.rect);
    }
    return false;
}

// Tests the same four rectangles as OnSpotMouseMove, but changes no state.
bool CMessage::HoldsSpot(POINT point) const {
    for (const RECT* rect : {&m_rcLink, &m_rcExitChoice, &m_rcTrayChoice, &m_rcAutoStart}) {
        if (PointInRect(*rect, point)) return true;
    }
    return false;
}

// Keeps exactly one of the pair checked, whichever is clicked. Clicking a checked exit choice (3)
// with tray at 0 gives exit 1 and tray 3, so unchecking one selects the other.
void CMessage::ClickPairMember(int& clicked, int& other) {
    if (clicked == kUncheckedHover) {
        clicked = kCheckedHover;
        if (IsChecked(other)) other = kUncheckedHover;
    } else if (clicked == kCheckedHover) {
        clicked = kUncheckedHover;
        if (!IsChecked(other)) other = kCheckedHover;
    } else {
        // Without a hover state the click is ignored and nothing is repainted.
        return;
    }
    Repaint(m_rcExitChoice);
    Repaint(m_rcTrayChoice);
}

void CMessage::OnSpotButtonUp(POINT point) {
    if (PointInRect(m_rcExitChoice, point)) {
        ClickPairMember(m_nStateExit, m_nStateTray);
    } else if (PointInRect(m_rcTrayChoice, point)) {
        ClickPairMember(m_nStateTray, m_nStateExit);
    } else if (PointInRect(m_rcAutoStart, point)) {
        // Auto start has no partner, so it simply toggles, again only from a hover state.
        if (m_nStateAutoStart == kUncheckedHover) {
            m_nStateAutoStart = kCheckedHover;
        } else if (m_nStateAutoStart == kCheckedHover) {
            m_nStateAutoStart = kUncheckedHover;
        }
        Repaint(m_rcAutoStart);
    } else if (m_nMode == kMessageModeMessage && PointInRect(m_rcLink, point)) {
        m_host.Seams().shellOpen(m_strLink, CString(), CString(), SW_SHOW);
        // Following the link closes the box as OK does, so DoModal returns IDOK in both cases.
        OnOK();
    }
}

void CMessage::OnOK() {
    // Both old values are read before the setters overwrite them; the comparisons below depend on
    // that.
    const int closeTypeBefore = m_state.CloseType();
    const bool autoStartBefore = m_state.AutoStart();
    m_state.SetCloseType(IsChecked(m_nStateExit) ? 1 : 0);
    const bool autoStartWanted = IsChecked(m_nStateAutoStart);
    m_state.SetAutoStart(autoStartWanted);
    RunValueRemoval removal;
    // Auto start is switched on or off only when the choice differs from the stored one; pressing
    // OK on an unchanged box leaves it alone.
    if (autoStartWanted != autoStartBefore) {
        if (autoStartWanted) {
            m_state.EnableAutoStart();
        } else {
            removal = m_state.DisableAutoStart();
        }
    }
    // The client mostly ends by log-off, shutdown or the updater, without a
    // destroy that would save: the choice is kept now.
    if (m_state.CloseType() != closeTypeBefore || m_state.AutoStart() != autoStartBefore) {
        // The check above asks m_state again instead of using autoStartWanted, so it goes by what
        // the enable or disable call left there.
        m_state.SaveCloseSettings();
    }
    // The notice is modal, so this box stays open beneath it and ends only once it is dismissed.
    if (!removal.AllRemoved()) ShowAutoStartStaysOn(removal);
    EndDialog(IDOK);
}

void CMessage::ShowAutoStartStaysOn(const RunValueRemoval& removal) {
    // The box shows what still starts the client at log-on.
    m_nStateAutoStart = kChecked;
    Repaint(m_rcAutoStart);
    // This box is passed as the parent so that it owns the notice. The notice works on the same
    // ClientState and loads the values OnOK has just stored, so its own OK writes the same ones
    // back.
    CMessage notice(m_host, m_state, this);
    notice.SetMessage(kMessageModeMessage, DescribeRunValuesLeft(removal), kMessageStyleTextOnly, CString());
    notice.DoModal();
}

// Resetting leaves the pointers empty, so the destructor finds nothing more to free.
void CMessage::OnDestroy() {
    m_imgClose.reset();
    m_imgCheck.reset();
    m_imgButton.reset();
    m_imgFrame.reset();
    m_font.font.reset();
    m_font.family.reset();
}
