/*
 * Runs a small skinned pop-up from layout to closing, as a tip, a card or a question. The caller
 * sets the layout, and for a card the ids, before the window is made; OnInitDialog then fetches
 * the card number if needed, picks rectangles and images, and places the window. Painting and
 * button rectangles both read the stored m_layout, so what is drawn and what can be clicked stay
 * together. A question returns its answer through EndDialog, while a tip or card asks its owner to
 * arm a timer that destroys it.
 */
#include "player/Message.h"

#include <cstring>
#include <ctime>
#include <string>

#include "framework/skin/SkinFrame.h"
#include "player/resource.h"
#include "shell/common/FileUtils.h"
#include "shell/common/ProgramFolder.h"
#include "shell/common/Settings.h"
#include "shell/net/WebDownload.h"

const wchar_t kShortcutQuestionText[] =
    L"?\u662f\u5426\u521b\u5efa\u684c\u9762\u5feb\u6377\u65b9\u5f0f";  // "?是否创建桌面快捷方式"
const wchar_t kShortcutMadeText[] =
    L"\u684c\u9762\u56fe\u6807\u521b\u5efa\u6210\u529f";  // "桌面图标创建成功"

namespace {

using Gdiplus::Color;

const wchar_t kWindowText[] = L"nusk\u63d0\u793a";                          // "nusk提示"
const wchar_t kCloseLabel[] = L"\u5173    \u95ed";                          // "关    闭"
const wchar_t kCardFailedText[] = L"\u793c\u5305\u9886\u53d6\u5931\u8d25";  // "礼包领取失败"
const wchar_t kCardGoneText[] = L"\u65b0\u624b\u5361\u5df2\u9886\u5b8c";    // "新手卡已领完"
const wchar_t kCardHeading[] = L"\u65b0\u624b\u793c\u5305";                 // "新手礼包"
const wchar_t kCardLinkText[] = L"[\u4f7f\u7528\u8bf4\u660e]";              // "[使用说明]"
const wchar_t kCopyLabel[] = L"\u590d\u5236\u5361\u53f7";                   // "复制卡号"
const wchar_t kOkLabel[] = L"\u786e\u5b9a";                                 // "确定"
const wchar_t kCancelLabel[] = L"\u53d6\u6d88";                             // "取消"

const wchar_t kFrameImage[] = L"message.PNG";
const wchar_t kCloseImage[] = L"closem.png";
const wchar_t kTitleImage[] = L"titlebar.png";
const wchar_t kNoButtonImage[] = L"btnno.png";
const wchar_t kYesButtonImage[] = L"btnyes.png";
const wchar_t kQuestionButtonImage[] = L"btn.png";

constexpr Gdiplus::ARGB kTextColor = 0xFF3A3F36;
constexpr Gdiplus::ARGB kQuestionLabelColor = 0xFF303030;
constexpr Gdiplus::ARGB kCardBoxColor = 0xFFECDCA9;
constexpr Gdiplus::ARGB kLinkHoverColor = 0xFF26A6EC;
constexpr Gdiplus::ARGB kLinkColor = 0xFF777777;
constexpr Gdiplus::ARGB kCopyLabelColor = 0xFFFFFFFF;

// Each height equals that of the rectangles it is drawn in: 30 for the close box, 26 for buttons 1
// and 2 (123 to 149, for instance) and 25 for the copy button (123 to 148).
constexpr int kCloseRowHeight = 30;
constexpr int kButtonRowHeight = 26;
constexpr int kCopyRowHeight = 25;
// The notice label of titlebar.png.
constexpr int kTitleX = 5, kTitleY = 7, kTitleSourceY = 72, kTitleWidth = 90, kTitleHeight = 18;

constexpr RECT kHidden = {-1, -1, -1, -1};

}  // namespace

MessageLayout LayoutMessage(int style, CardOutcome outcome) {
    MessageLayout layout;
    // The optional rectangles start hidden and a style fills in only those it uses, so a new style
    // that forgets one gets no stray button at the corner.
    layout.button2 = layout.copy = layout.link = kHidden;
    switch (style) {
        case kStyleCard:
            layout.width = 300;
            layout.height = 180;
            layout.buttonImage = kNoButtonImage;
            // Only a granted card has a number to copy and a link to show. Button 1 then moves
            // right, to 179, to leave room for the copy button at 50; without a card it stands
            // near the middle, from 110 to 199.
            if (outcome == CardOutcome::kGranted) {
                layout.button1 = {179, 123, 268, 149};
                layout.copy = {50, 123, 139, 148};
                layout.link = {80, 50, 169, 70};
            } else {
                layout.button1 = {110, 117, 199, 143};
            }
            break;
        case kStyleQuestion:
            layout.width = 260;
            layout.height = 140;
            layout.buttonImage = kQuestionButtonImage;
            layout.button1 = {50, 100, 139, 126};
            layout.button2 = {159, 100, 248, 126};
            break;
        default:
            layout.width = 260;
            layout.height = 140;
            layout.buttonImage = kNoButtonImage;
            layout.button1 = {80, 105, 169, 131};
            break;
    }
    // The close box is tied to the right edge, so it must be computed after the width is chosen: a
    // width of 300 gives 269 to 299, a width of 260 gives 229 to 259.
    layout.close = {layout.width - 31, 1, layout.width - 1, 31};
    return layout;
}

CMessage::CMessage(IPopupOwner& owner, CWnd* parent)
    : CSkinPopup(IDD_PLAYER_MESSAGE, parent), m_owner(owner) {}

CMessage::~CMessage() {
    // Destroying a window that is still open here, while the CMessage part of the object exists,
    // lets its WindowProc handle WM_DESTROY and run OnDestroy. After EndPopup the window is
    // already gone and this does nothing.
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

void CMessage::SetLayout(const RECT& parentRect, int style, const CString& text, int textMode) {
    m_rcParent = parentRect;
    m_nStyle = style;
    m_strText = text;
    m_nTextMode = textMode;
}

void CMessage::SetCardIds(const CString& gameId, const CString& cardFid) {
    m_strGameId = gameId;
    m_strCardFid = cardFid;
}

void CMessage::RequestCard() {
    // The player's thread waits for the portal here, within the request's limits.
    const CString url = NewbieCardUrl(GetHostBase(HostRole::kPortal), m_strGameId, m_strCardFid,
                                      static_cast<int64_t>(::_time64(nullptr)));
    // Normalising comes before classifying, so an error page has become "-1" and counts as a
    // failure instead of being shown as a card number.
    m_strCardResult = NormalizeCardReply(HttpGetStringWithin(url, nullptr, kCardRequestLimits));
    m_outcome = ClassifyCardReply(m_strCardResult);
}

BOOL CMessage::OnInitDialog() {
    CSkinPopup::OnInitDialog();
    const CString skinDir = GetModuleDir() + kSkinFolderPath;
    m_imgFrame = LoadImageFile(skinDir + kFrameImage);
    m_imgClose = LoadImageFile(skinDir + kCloseImage);
    m_imgTitle = LoadImageFile(skinDir + kTitleImage);
    // The request must finish before the layout is chosen, since a card's rectangles depend on its
    // outcome. For the other styles m_outcome keeps its initial kFailed, which LayoutMessage
    // ignores.
    if (m_nStyle == kStyleCard) RequestCard();
    m_layout = LayoutMessage(m_nStyle, m_outcome);
    m_imgButton = LoadImageFile(skinDir + m_layout.buttonImage);
    // The copy rectangle is visible only for a granted card, so the other pop-ups leave m_imgCopy
    // empty and never draw it.
    if (!IsHiddenRect(m_layout.copy)) m_imgCopy = LoadImageFile(skinDir + kYesButtonImage);

    m_buttons = CSkinButtonSet(kButtons);
    m_buttons.SetRect(kCloseButton, m_layout.close);
    m_buttons.SetRect(kButton1, m_layout.button1);
    m_buttons.SetRect(kButton2, m_layout.button2);
    m_buttons.SetRect(kCopyButton, m_layout.copy);
    m_buttons.SetRect(kLinkButton, m_layout.link);
    // Dragged from anywhere off the buttons.
    SetDragArea({0, 0, m_layout.width, m_layout.height});

    SetShape(m_layout.width, m_layout.height, 4);
    // The parent rectangle is in screen coordinates, as the player window takes it from
    // GetWindowRect, so the corner can place a top-level window directly.
    const POINT corner = CentreOver(m_rcParent, m_layout.width, m_layout.height);
    PlaceTopmost(corner.x, corner.y);
    ::SetWindowTextW(m_hWnd, kWindowText);

    m_font = CreateDialogFont();
    m_cardFont = CreateSkinFont(kFaceYaHei, 13.0f, kFaceSimSun, 14.0f);
    return TRUE;
}

LRESULT CMessage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DESTROY:
            // Images and fonts are released while the window is being destroyed, before the
            // default handling, and do not wait for the object's destructor.
            OnDestroy();
            return Default();
        default:
            return CSkinPopup::WindowProc(msg, wParam, lParam);
    }
}

void CMessage::PaintPopup(Gdiplus::Graphics& g) {
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    g.SetPageUnit(Gdiplus::UnitPixel);
    DrawSkinFrame(g, m_imgFrame.get(), m_layout.width, m_layout.height);
    m_buttons.Draw(g, kCloseButton, m_imgClose.get(), kCloseRowHeight);
    DrawImagePart(g, m_imgTitle.get(), kTitleX, kTitleY, kTitleWidth, kTitleHeight, 0, kTitleSourceY,
                  kTitleWidth, kTitleHeight);
    switch (m_nStyle) {
        case kStyleCard:
            PaintCard(g);
            break;
        case kStyleQuestion:
            PaintQuestion(g);
            break;
        default:
            PaintTip(g);
            break;
    }
}

void CMessage::PaintCentred(Gdiplus::Graphics& g, const wchar_t* text, int y, int height) {
    // Right to left: a leading "?" shows at the line's right end.
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsDirectionRightToLeft);
    // This centres the line across the pop-up's full width only; vertically the text starts at the
    // top of the box, so callers choose y to set its height on the skin.
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush brush{Color(kTextColor)};
    g.DrawString(text, -1, m_font.font.get(), BoxF(0, y, m_layout.width, height), &format, &brush);
}

void CMessage::PaintTip(Gdiplus::Graphics& g) {
    const RECT& button = m_layout.button1;
    m_buttons.Draw(g, kButton1, m_imgButton.get(), kButtonRowHeight);
    PaintCentred(g, m_strText, 60, 20);
    Gdiplus::StringFormat format;
    Gdiplus::SolidBrush brush{Color(kTextColor)};
    // The label is placed by fixed offsets from the button, not centred: with the tip's button at
    // (80, 105) it starts at (100, 109). A longer label or another button width needs new offsets.
    g.DrawString(kCloseLabel, -1, m_font.font.get(), PointAt(button.left + 20, button.top + 4), &format,
                 &brush);
}

void CMessage::PaintCard(Gdiplus::Graphics& g) {
    const RECT& button = m_layout.button1;
    m_buttons.Draw(g, kButton1, m_imgButton.get(), kButtonRowHeight);
    Gdiplus::StringFormat format;
    Gdiplus::SolidBrush textBrush{Color(kTextColor)};
    // These branches must match the outcomes in LayoutMessage: the last one draws the copy button
    // and link, whose rectangles are visible only when the card was granted.
    if (m_outcome == CardOutcome::kFailed) {
        PaintCentred(g, kCardFailedText, 70, 60);
    } else if (m_outcome == CardOutcome::kGone) {
        PaintCentred(g, kCardGoneText, 70, 60);
    } else {
        Gdiplus::SolidBrush box{Color(kCardBoxColor)};
        g.FillRectangle(&box, 30, 75, 260, 30);
        g.DrawString(kCardHeading, -1, m_cardFont.font.get(), BoxF(24, 50, 80, 20), &format, &textBrush);
        // The link has no image, so its hover state shows only through the text colour, read from
        // the button set at each paint.
        const bool linkLit = m_buttons.Row(kLinkButton) == kRowHover;
        Gdiplus::SolidBrush linkBrush{Color(linkLit ? kLinkHoverColor : kLinkColor)};
        g.DrawString(kCardLinkText, -1, m_font.font.get(), BoxF(80, 52, 100, 20), &format, &linkBrush);
        g.DrawString(m_strCardResult, -1, m_cardFont.font.get(), BoxF(34, 80, 260, 20), &format, &textBrush);
        const RECT& copy = m_layout.copy;
        m_buttons.Draw(g, kCopyButton, m_imgCopy.get(), kCopyRowHeight);
        Gdiplus::SolidBrush white{Color(kCopyLabelColor)};
        g.DrawString(kCopyLabel, -1, m_font.font.get(), PointAt(copy.left + 15, copy.top + 4), &format,
                     &white);
    }
    g.DrawString(kCloseLabel, -1, m_font.font.get(), PointAt(button.left + 20, button.top + 4), &format,
                 &textBrush);
}

void CMessage::PaintQuestion(Gdiplus::Graphics& g) {
    PaintCentred(g, m_strText, 60, 20);
    m_buttons.Draw(g, kButton1, m_imgButton.get(), kButtonRowHeight);
    m_buttons.Draw(g, kButton2, m_imgButton.get(), kButtonRowHeight);
    Gdiplus::StringFormat format;
    Gdiplus::SolidBrush brush{Color(kQuestionLabelColor)};
    g.DrawString(kOkLabel, -1, m_font.font.get(),
                 PointAt(m_layout.button1.left + 18, m_layout.button1.top + 5), &format, &brush);
    // Both question buttons have their top at 100, so button 1's top serves for this label too and
    // the two labels line up at 105.
    g.DrawString(kCancelLabel, -1, m_font.font.get(),
                 PointAt(m_layout.button2.left + 18, m_layout.button1.top + 5), &format, &brush);
}

void CMessage::OnButtonAction(int id) {
    switch (id) {
        case kCloseButton:
        case kButton2:
            // Only the question runs a modal loop, so only it may end with EndDialog; IDCANCEL is
            // its "no". The modeless styles must be destroyed instead, which Close leaves to the
            // owner.
            if (m_nStyle == kStyleQuestion) {
                EndDialog(IDCANCEL);
            } else {
                Close();
            }
            break;
        case kButton1:
            if (m_nStyle == kStyleQuestion) {
                EndDialog(IDOK);
            } else {
                Close();
            }
            break;
        case kCopyButton:
            CopyTextToClipboard(m_hWnd, m_strCardResult);
            Close();
            break;
        case kLinkButton:
            // Unlike copying, following the link leaves the card open, so the link is first put
            // back to its normal face.
            Apply(m_buttons.ToNormal(kLinkButton));
            m_owner.OpenUrlInClient(CardInstructionsUrl(GetHostBase(HostRole::kClient), m_strGameId));
            break;
    }
}

// Nothing is destroyed here: the call comes from this object's own handlers, and the owner's timer
// frees it after they have returned. The style decides which timer, so a card never ends the tip.
void CMessage::Close() {
    if (m_nStyle == kStyleCard) {
        m_owner.ArmCardClose();
    } else {
        m_owner.ArmTipClose();
    }
}

void CMessage::OnCancel() {
    // Esc and the system's close: the question answers "no"; a tip or a card
    // goes the way its close box takes, so it ends once, by its owner.
    if (m_nStyle == kStyleQuestion) {
        EndDialog(IDCANCEL);
    } else {
        Close();
    }
}

void CMessage::OnDestroy() {
    m_imgFrame.reset();
    m_imgClose.reset();
    m_imgButton.reset();
    m_imgTitle.reset();
    m_imgCopy.reset();
    m_font = SkinFont();
    m_cardFont = SkinFont();
}

void CopyTextToClipboard(HWND window, const CString& text) {
    // Once opened, the clipboard must reach CloseClipboard on every path, or other programs stay
    // locked out of it; hence the nested ifs instead of early returns below.
    if (!::OpenClipboard(window)) return;
    ::EmptyClipboard();
    const std::string bytes = WideToNarrowDefault(text);
    // SetClipboardData needs movable memory, and CF_TEXT ends at a zero byte, so a 10-byte text
    // takes 11 bytes.
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1)) {
        if (void* target = ::GlobalLock(memory)) {
            std::memcpy(target, bytes.c_str(), bytes.size() + 1);
            ::GlobalUnlock(memory);
            // On success the system owns the memory and it must not be freed here; only a refused
            // block is still ours.
            if (!::SetClipboardData(CF_TEXT, memory)) ::GlobalFree(memory);
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}
