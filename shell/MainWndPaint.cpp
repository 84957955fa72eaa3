// The main window's skin pictures, the layout of its painted buttons and
// its painting: everything outside the child windows is drawn here.

#include "framework/skin/BufferedPaint.h"
#include "framework/skin/GdiPlusImage.h"
#include "shell/MainWnd.h"

namespace {

using Gdiplus::ARGB;
using Gdiplus::Color;

// Sprite row heights of the skin pictures.
constexpr int kTitleRowHeight = 26;
constexpr int kFeedbackRowHeight = 14;
constexpr int kBossRowHeight = 19;
constexpr int kToolRowHeight = 24;
constexpr int kPromoRowHeight = 36;
// The tab picture has two rows: the selected face at y 0 and the unselected face at y 28.
constexpr int kTabRowHeight = 28;
constexpr int kSignInRowHeight = 24;

constexpr int kTitleBandHeight = 50;
// The 113 taken off heights in PaintSkin and in OnSize is kContentTop plus this band, 86 + 27.
// Changing either constant means changing those numbers too.
constexpr int kBottomBandHeight = 27;
// The white content area between the toolbar band and the bottom band.
constexpr int kContentTop = 86;

constexpr ARGB kSideLineColor = 0xFF1889CF;
// The leading F0 is the alpha, 240 of 255, so tab text lets a little of the tab face through.
constexpr ARGB kSelectedTabTextColor = 0xF05F5F5F;
constexpr ARGB kTabTextColor = 0xF0FFFFFF;
constexpr ARGB kVersionTextColor = 0xFF87E5FF;

const wchar_t kLoadingText[] = L"\u6b63\u5728\u52a0\u8f7d";  // "正在加载"
const wchar_t kVersionLabel[] = L"\u7248\u672c\uff1a";       // "版本："

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// An icon cell of a toolbar picture scaled into an inset of its button.
void DrawToolIcon(Gdiplus::Graphics& g, Gdiplus::Image* image, const RECT& button, int insetLeft,
                  int insetTop, int shrinkWidth, int shrinkHeight, int cellY, int cellWidth, int cellHeight) {
    if (IsHiddenRect(button)) return;
    // The insets leave a margin around the icon, and the shrink values take both sides off. For
    // DrawSubBarIcon a 63 by 24 button gives a 50 by 18 target, exactly the cell's size, so the
    // icon is not scaled; a wider button stretches it.
    DrawImagePart(g, image, button.left + insetLeft, button.top + insetTop, Width(button) - shrinkWidth,
                  Height(button) - shrinkHeight, 0, cellY, cellWidth, cellHeight);
}

// Inset A (subbar.png cells), inset B (toolbar.png cells) and inset C (the
// wide game-shortcut cell).
void DrawSubBarIcon(Gdiplus::Graphics& g, Gdiplus::Image* image, const RECT& button, int cellY) {
    DrawToolIcon(g, image, button, 6, 3, 13, 6, cellY, 50, 18);
}
void DrawToolbarIcon(Gdiplus::Graphics& g, Gdiplus::Image* image, const RECT& button, int cellY) {
    DrawToolIcon(g, image, button, 7, 4, 13, 7, cellY, 50, 17);
}

}  // namespace

// Each row pairs a file name with the member that receives the picture. Must run before
// LayoutTitleButtons, which takes button widths from the loaded pictures. A picture added here
// belongs in FreeSkinImages as well.
void CMainWnd::LoadSkinImages() {
    struct SkinFile {
        const wchar_t* name;
        ImagePtr CMainWnd::*member;
    };
    static const SkinFile kFiles[] = {
        {L"top.png", &CMainWnd::m_imgTop},
        {L"bottom.png", &CMainWnd::m_imgBottom},
        {L"min.png", &CMainWnd::m_imgMin},
        {L"close.png", &CMainWnd::m_imgClose},
        {L"option.png", &CMainWnd::m_imgOption},
        {L"max.png", &CMainWnd::m_imgMax},
        {L"feedback.png", &CMainWnd::m_imgFeedback},
        {L"boss.png", &CMainWnd::m_imgBoss},
        {L"rightbottom.png", &CMainWnd::m_imgRightBottom},
        {L"net.png", &CMainWnd::m_imgNet},
        {L"tit-bg.png", &CMainWnd::m_imgTitleBg},
        {L"logo.png", &CMainWnd::m_imgLogo},
        {L"shade.png", &CMainWnd::m_imgShade},
        {L"tab.png", &CMainWnd::m_imgTab},
        {L"closet.png", &CMainWnd::m_imgTabClose},
        {L"firstfip.png", &CMainWnd::m_imgFirstTip},
        {L"werwre.png", &CMainWnd::m_imgWerwre},
        {L"toolbtn.png", &CMainWnd::m_imgToolBtn},
        {L"toolbtn2.png", &CMainWnd::m_imgToolBtn2},
        {L"subbar.png", &CMainWnd::m_imgSubBar},
        {L"toolbar.png", &CMainWnd::m_imgToolbar},
        {L"first.png", &CMainWnd::m_imgFirst},
        {L"pc.png", &CMainWnd::m_imgPc},
        {L"small.png", &CMainWnd::m_imgSmall},
        {L"free.png", &CMainWnd::m_imgFree},
        {L"progressthin.png", &CMainWnd::m_imgProgressThin},
        {L"maxnomal.png", &CMainWnd::m_imgMaxNormal},
        {L"titlebar.png", &CMainWnd::m_imgTitleBar},
    };
    // The name is appended without a separator, so m_strSkinDir has to end with one.
    for (const SkinFile& file : kFiles) this->*file.member = LoadImageFile(m_strSkinDir + file.name);
    // Gives layout and painting a usable size until the first OnSize replaces it.
    m_nWidth = kMainWidth;
    m_nHeight = kMainHeight;
}

// Releases the pictures explicitly instead of leaving them to the destructor, because GDI+ objects
// must be gone before GDI+ is shut down. Running it twice does no harm, as a reset pointer is just
// empty.
void CMainWnd::FreeSkinImages() {
    for (ImagePtr* image :
         {&m_imgMin,  &m_imgOption,      &m_imgMax,          &m_imgClose,     &m_imgBottom,
          &m_imgBoss, &m_imgRightBottom, &m_imgTitleBg,      &m_imgLogo,      &m_imgShade,
          &m_imgTab,  &m_imgTabClose,    &m_imgFirstTip,     &m_imgWerwre,    &m_imgFeedback,
          &m_imgFree, &m_imgToolBtn2,    &m_imgSubBar,       &m_imgToolbar,   &m_imgFirst,
          &m_imgPc,   &m_imgSmall,       &m_imgProgressThin, &m_imgMaxNormal, &m_imgTop,
          &m_imgNet,  &m_imgToolBtn,     &m_imgTitleBar}) {
        image->reset();
    }
}

// The rectangles stored here serve both painting and hit testing, so the two can't disagree. They
// depend on the window size and are refreshed from OnSize.
void CMainWnd::LayoutTitleButtons() {
    TitleButtonRects r = LayoutTitleButtonRects(m_nWidth, m_nHeight, ImageWidth(m_imgFeedback.get()),
                                                ImageWidth(m_imgOption.get()), ImageWidth(m_imgMin.get()),
                                                ImageWidth(m_imgMax.get()), ImageWidth(m_imgClose.get()));
    m_rcFeedback = r.feedback;
    m_rcOption = r.option;
    m_rcMin = r.min;
    m_rcMax = r.max;
    m_rcClose = r.close;
    m_rcTitleBand = r.titleBand;
    m_rcBoss = r.boss;
}

// PaintSkin calls this on every paint outside full screen, so which tools can be clicked follows
// the selected tab only after a repaint. A nonzero hide is passed when no player tab is selected.
void CMainWnd::LayoutToolbar(int hide) {
    ToolbarRects r = LayoutToolbarRects(m_nWidth, hide != 0, m_bAccountBound != 0, m_bSignInDone != 0);
    m_rcActivate = r.activate;
    m_rcRefresh = r.refresh;
    m_rcPay = r.pay;
    m_rcService = r.service;
    m_rcNewbie = r.newbie;
    m_rcSignIn = r.signIn;
    m_rcFullScreen = r.fullScreen;
    m_rcRepair = r.repair;
    m_rcMute = r.mute;
    m_rcCapture = r.capture;
    m_rcAlarm = r.alarm;
    m_rcShortcut = r.shortcut;
}

// Called while the tabs are painted, when the first tab is the selected one; PaintTabs hides the
// same three rectangles directly when another tab is.
void CMainWnd::LayoutPromoButtons(int show) {
    PromoRects r = LayoutPromoRects(show != 0, m_bTipPc != 0, m_bTipFlash != 0);
    m_rcPromoArea = r.area;
    m_rcMarlo = r.marlo;
    m_rcKimbo = r.kimbo;
}

void CMainWnd::OnPaint() {
    // The guide is tested before the buffered paint is created, because PaintGuide makes its own
    // BeginPaint and EndPaint pair.
    if (m_nNum == 0) {
        PaintGuide();
        return;
    }
    BufferedPaint paint(m_hWnd, m_nWidth, m_nHeight);
    if (!paint.IsValid()) return;
    PaintSkin(paint.Graphics());
}

void CMainWnd::PaintGuide() {
    // The first run shows only the guide picture, stretched to the window,
    // until the user clicks it.
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    {
        // The inner block destroys the Graphics object before EndPaint gives back the device
        // context it draws on.
        Gdiplus::Graphics graphics(dc);
        // Loaded on each paint and dropped afterwards, since the picture is needed only until the
        // first click.
        ImagePtr guide = LoadImageFile(m_strSkinDir + L"guide.jpg");
        if (guide) {
            DrawImageScaled(graphics, guide.get(), 0, 0, m_nWidth, m_nHeight);
        } else {
            // Without the picture the window would keep whatever was on screen.
            Gdiplus::SolidBrush white{Color(0xFFFFFFFF)};
            graphics.FillRectangle(&white, 0, 0, m_nWidth, m_nHeight);
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

// Draws from back to front: frame, white content, logo, title buttons, tabs, toolbar, promotion.
// In full screen only the version text is painted, and toolbar and promotion rectangles keep their
// last values.
void CMainWnd::PaintSkin(Gdiplus::Graphics& g) {
    const int W = m_nWidth;
    const int H = m_nHeight;
    if (!m_bFullScreen) {
        PaintFrame(g);
        Gdiplus::SolidBrush white{Color(0xFFFFFFFF)};
        // Columns 0 and W - 1 are left free for the side lines. With H at 700 the fill is 587 high
        // and ends at 673, where the bottom band begins.
        g.FillRectangle(&white, 1, kContentTop, W - 2, H - 113);
        Gdiplus::Pen sideLine(Color(kSideLineColor), 1.0f);
        g.DrawLine(&sideLine, 0, 41, 0, H - kBottomBandHeight);
        g.DrawLine(&sideLine, W - 1, 41, W - 1, H - kBottomBandHeight);
        DrawImagePart(g, m_imgLogo.get(), 25, 5, 62, 72, 0, 0, 62, 72);
        PaintTitleButtons(g);

        // The format object is shared through the member, so its alignment is set again before the
        // tab text is drawn.
        if (m_pStringFormat) m_pStringFormat->SetAlignment(Gdiplus::StringAlignmentNear);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        const stTabItem* selectedPlayer = nullptr;
        // Tabs have to come first. PaintTabs reports whether a player tab is selected, which
        // decides the toolbar layout on the next line, and it sets the rectangles that
        // PaintPromotion draws into.
        bool playerMode = PaintTabs(g, &selectedPlayer);
        LayoutToolbar(playerMode ? 0 : 1);
        PaintToolbar(g, selectedPlayer);
        PaintPromotion(g);
        // The title band's left end goes over the logo's shadow.
        DrawImagePart(g, m_imgTop.get(), 0, 0, 15, kTitleBandHeight, 0, 0, 15, kTitleBandHeight);
    }
    PaintVersion(g);
}

void CMainWnd::PaintFrame(Gdiplus::Graphics& g) {
    const int W = m_nWidth;
    const int H = m_nHeight;
    Gdiplus::Image* bottom = m_imgBottom.get();
    // The band is a 10-pixel left cap, a 10-pixel piece stretched over the middle and a right cap,
    // so it fits any width without distorting the ends.
    DrawImagePart(g, bottom, 0, H - kBottomBandHeight, 10, kBottomBandHeight, 0, 0, 10, kBottomBandHeight);
    DrawImagePart(g, bottom, 10, H - kBottomBandHeight, W - 20, kBottomBandHeight, 10, 0, 10,
                  kBottomBandHeight);
    // The cap is 20 wide but starts at W - 10, so only its first 10 columns fall inside the
    // window.
    DrawImagePart(g, bottom, W - 10, H - kBottomBandHeight, 20, kBottomBandHeight, 20, 0, 20,
                  kBottomBandHeight);
    Gdiplus::Image* top = m_imgTop.get();
    // The middle runs to W - 10 and the right cap, drawn next, covers its last 10 pixels. The left
    // end is missing here because PaintSkin draws it last, over the logo.
    DrawImagePart(g, top, 10, 0, W - 20, kTitleBandHeight, 10, 0, 10, kTitleBandHeight);
    DrawImagePart(g, top, W - 20, 0, 20, kTitleBandHeight, 20, 0, 20, kTitleBandHeight);
    DrawImageScaled(g, m_imgRightBottom.get(), W - 10, H - 10, 8, 8);
    DrawImagePart(g, m_imgTitleBg.get(), W - 750, 2, 700, 47, 0, 0, 700, 47);
    // A single column of the picture is stretched across the whole width, filling the 36 rows from
    // 50 down to the content at 86.
    DrawImagePart(g, m_imgShade.get(), 0, kTitleBandHeight, W, 36, 0, 1, 1, 36);
}

// The button states double as row numbers in the pictures: 0 normal, 1 hovered, 2 pressed.
void CMainWnd::PaintTitleButtons(Gdiplus::Graphics& g) {
    DrawSpriteRow(g, m_imgMin.get(), m_nStateMin, kTitleRowHeight, m_rcMin);
    // A maximised window shows the other picture in the same rectangle, so position and hit area
    // don't change.
    DrawSpriteRow(g, m_bMaximized ? m_imgMaxNormal.get() : m_imgMax.get(), m_nStateMax, kTitleRowHeight,
                  m_rcMax);
    DrawSpriteRow(g, m_imgFeedback.get(), m_nStateFeedback, kFeedbackRowHeight, m_rcFeedback);
    DrawSpriteRow(g, m_imgClose.get(), m_nStateClose, kTitleRowHeight, m_rcClose);
    DrawSpriteRow(g, m_imgOption.get(), m_nStateOption, kTitleRowHeight, m_rcOption);
    DrawSpriteRow(g, m_imgBoss.get(), m_nStateBoss, kBossRowHeight, m_rcBoss);
}

// A web tab shows its page's title once there is one, then the title it was opened with, and the
// loading text if both are empty. For a child that is not a web dialog the page title comes back
// empty, so the stored title is used.
CString CMainWnd::GetTabText(const stTabItem& tab) const {
    CString text = tab.title;
    if (tab.kind == kTabWebPage) {
        CString pageTitle = GetWebTabPageTitle(tab.child);
        if (!pageTitle.IsEmpty()) text = pageTitle;
    }
    if (text.IsEmpty()) text = kLoadingText;
    return text;
}

// Besides drawing, this decides where the promotion buttons are. It returns true exactly when it
// has set *selectedPlayer, so the caller must start that pointer at null.
bool CMainWnd::PaintTabs(Gdiplus::Graphics& g, const stTabItem** selectedPlayer) {
    const int textTop = m_bFallbackFont ? 30 : 27;
    Gdiplus::SolidBrush selectedText{Color(kSelectedTabTextColor)};
    Gdiplus::SolidBrush otherText{Color(kTabTextColor)};
    Gdiplus::Image* face = m_imgTab.get();
    bool playerMode = false;
    for (size_t index = 0; index < m_tabs.size(); ++index) {
        const stTabItem& tab = m_tabs[index];
        const int row = tab.selected ? 0 : 1;
        const int srcY = row * kTabRowHeight;
        Gdiplus::SolidBrush* brush = tab.selected ? &selectedText : &otherText;
        if (index == 0) {
            // The first tab's face is the whole 109-pixel picture scaled to the tab, while the
            // other tabs are built from three pieces. It has an icon and a fixed title and no
            // close box.
            DrawImagePart(g, face, tab.x, 22, tab.width, kTabRowHeight, 0, srcY, 109, kTabRowHeight);
            g.DrawString(tab.title, -1, m_pFont.get(),
                         Gdiplus::RectF(static_cast<float>(tab.x + 40), static_cast<float>(textTop), 70, 20),
                         m_pStringFormat.get(), brush);
            DrawImagePart(g, m_imgFirstTip.get(), tab.x + 12, 29, 16, 16, 0, 0, 16, 16);
            if (tab.selected) LayoutPromoButtons(1);
        } else {
            DrawImagePart(g, face, tab.x, 22, 10, kTabRowHeight, 0, srcY, 10, kTabRowHeight);
            // Source and target widths are equal, so the middle is copied unscaled. A tab of 109
            // takes 89 columns, 10 to 98, which is just up to the right cap's source at 99.
            DrawImagePart(g, face, tab.x + 10, 22, tab.width - 20, kTabRowHeight, 10, srcY, tab.width - 20,
                          kTabRowHeight);
            DrawImagePart(g, face, tab.x + tab.width - 10, 22, 10, kTabRowHeight, 99, srcY, 10,
                          kTabRowHeight);
            g.DrawString(GetTabText(tab), -1, m_pFont.get(),
                         Gdiplus::RectF(static_cast<float>(tab.x + 3), static_cast<float>(textTop),
                                        static_cast<float>(tab.width - 20), 15),
                         m_pStringFormat.get(), brush);
            // The close picture holds two 13-pixel rows; the second is used while OnMouseMove has
            // closeHover set.
            DrawImagePart(g, m_imgTabClose.get(), tab.x + tab.width - 20, 31, 13, 13, 0,
                          tab.closeHover ? 13 : 0, 13, 13);
            if (tab.selected) {
                // Hiding the rectangles also switches the buttons off, because HitButton and
                // PaintPromoProgress skip hidden ones.
                m_rcPromoArea = m_rcMarlo = m_rcKimbo = HiddenRect();
            }
        }
        // The pointer handed back refers to an element of m_tabs and stays good only until that
        // vector changes; PaintSkin uses it within the same paint.
        if (tab.selected && tab.kind == kTabPlayer) {
            playerMode = true;
            *selectedPlayer = &tab;
        }
    }
    return playerMode;
}

void CMainWnd::PaintToolbar(Gdiplus::Graphics& g, const stTabItem* selectedPlayer) {
    const struct {
        const RECT& rect;
        int state;
    } faces[] = {
        {m_rcRefresh, m_nStateRefresh}, {m_rcActivate, m_nStateActivate},
        {m_rcPay, m_nStatePay},         {m_rcService, m_nStateService},
        {m_rcNewbie, m_nStateNewbie},   {m_rcFullScreen, m_nStateFullScreen},
        {m_rcRepair, m_nStateRepair},   {m_rcMute, m_nStateMute},
        {m_rcCapture, m_nStateCapture}, {m_rcAlarm, m_nStateAlarm},
    };
    // All faces are drawn before the icons that lie on them. The sign-in button is not in the list
    // because it has a picture of its own.
    for (const auto& face : faces)
        DrawSpriteRow(g, m_imgToolBtn.get(), face.state, kToolRowHeight, face.rect);
    DrawSpriteRow(g, m_imgToolBtn2.get(), m_nStateShortcut, kToolRowHeight, m_rcShortcut);

    Gdiplus::Image* subBar = m_imgSubBar.get();
    // The icons sit in 18-pixel rows, so the nth one, counted from 0, starts at n times 18: the
    // service icon is row 3, at 54.
    DrawSubBarIcon(g, subBar, m_rcRefresh, 0);
    DrawSubBarIcon(g, subBar, m_rcActivate, 18);
    DrawSubBarIcon(g, subBar, m_rcPay, 36);
    DrawSubBarIcon(g, subBar, m_rcService, 54);
    DrawSubBarIcon(g, subBar, m_rcNewbie, 72);

    Gdiplus::Image* toolbar = m_imgToolbar.get();
    DrawToolbarIcon(g, toolbar, m_rcFullScreen, 0);
    DrawToolbarIcon(g, toolbar, m_rcRepair, 17);
    DrawToolbarIcon(g, toolbar, m_rcCapture, 85);
    DrawToolbarIcon(g, toolbar, m_rcAlarm, 102);
    // Without a selected player the pointer is null and the sound counts as off, which picks the
    // row at 51 instead of 34.
    const bool soundOn = selectedPlayer && selectedPlayer->soundOn == 1;
    DrawToolbarIcon(g, toolbar, m_rcMute, soundOn ? 34 : 51);
    // The shortcut cell is 71 wide, not 50, hence its own insets: an 87 by 24 button gives a 71 by
    // 17 target, again unscaled.
    DrawToolIcon(g, toolbar, m_rcShortcut, 8, 3, 16, 7, 68, 71, 17);

    // The row comes from the blink counter, not from m_nStateSignIn, so hovering doesn't change
    // this button's picture.
    DrawSpriteRow(g, m_imgWerwre.get(), m_nBlinkCount, kSignInRowHeight, m_rcSignIn);
}

void CMainWnd::PaintPromotion(Gdiplus::Graphics& g) {
    DrawSpriteRow(g, m_imgFirst.get(), m_nStatePromoArea, kPromoRowHeight, m_rcPromoArea);
    DrawSpriteRow(g, m_imgPc.get(), m_nStateMarlo, kPromoRowHeight, m_rcMarlo);
    DrawSpriteRow(g, m_imgSmall.get(), m_nStateKimbo, kPromoRowHeight, m_rcKimbo);
    // A total of 0 means there is no progress to show, and the bar is left out altogether, track
    // included.
    if (m_nMarloTotal > 0) PaintPromoProgress(g, m_rcMarlo, m_nMarloDone, m_nMarloTotal);
    if (m_nKimboTotal > 0) PaintPromoProgress(g, m_rcKimbo, m_nKimboDone, m_nKimboTotal);
}

void CMainWnd::PaintPromoProgress(Gdiplus::Graphics& g, const RECT& button, int done, int total) {
    if (IsHiddenRect(button)) return;
    Gdiplus::Image* bar = m_imgProgressThin.get();
    const int L = button.left;
    const int T = button.top + 32;
    // The track: caps and a stretched middle, from the picture's first row.
    DrawImagePart(g, bar, L + 18, T, 5, 5, 0, 0, 5, 5);
    DrawImagePart(g, bar, L + 23, T, kPromoBarLength, 5, 5, 0, 30, 5);
    // The right cap has a fixed place, 70 pixels after the middle starts at L + 23. It meets the
    // middle only while kPromoBarLength is 70, so the two must change together.
    DrawImagePart(g, bar, L + 93, T, 5, 5, 35, 0, 5, 5);
    // The fill over it, from the second row.
    const int fill = PromoBarFillWidth(done, total);
    // The fill's right cap follows its width. With a fill of 0 the two caps touch, giving a
    // 10-pixel stub at the left; a fill of 35 puts the cap at L + 58.
    DrawImagePart(g, bar, L + 18, T, 5, 5, 0, 5, 5, 5);
    DrawImagePart(g, bar, L + 23, T, fill, 5, 5, 5, 30, 5);
    DrawImagePart(g, bar, L + 23 + fill, T, 5, 5, 35, 5, 5, 5);
}

// Uses a format of its own, so the text doesn't depend on the shared format's alignment. The text
// starts 20 pixels above the window's lower edge, inside the 27-pixel bottom band.
void CMainWnd::PaintVersion(Gdiplus::Graphics& g) {
    Gdiplus::SolidBrush brush{Color(kVersionTextColor)};
    CString text = CString(kVersionLabel) + m_strFileVersion;
    Gdiplus::StringFormat format;
    g.DrawString(text, -1, m_pFont.get(), Gdiplus::PointF(10.0f, static_cast<float>(m_nHeight - 20)), &format,
                 &brush);
}

// Hides the Windows function of the same name inside the class, hence the :: on the real call.
// Dropping hidden rectangles here lets callers such as UpdateHover pass every button without
// checking.
void CMainWnd::InvalidateRect(const RECT& rect, BOOL erase) const {
    if (IsHiddenRect(rect)) return;
    ::InvalidateRect(m_hWnd, &rect, erase);
}
