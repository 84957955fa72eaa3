// The main window's skin pictures, the layout of its painted buttons and
// its painting: everything outside the child windows is drawn here.

#include "framework/skin/BufferedPaint.h"
#include "framework/skin/GdiPlusImage.h"
#include "shell/mainwnd/MainWnd.h"
#include "shell/tabs/TabStripPainter.h"

namespace {

using Gdiplus::ARGB;
using Gdiplus::Color;

// Sprite row heights of the skin pictures.
constexpr int kTitleRowHeight = 26;
constexpr int kFeedbackRowHeight = 14;
constexpr int kBossRowHeight = 19;
constexpr int kToolRowHeight = 24;
// One height serves the promotion area's background and both partner buttons, so the three
// pictures must keep the same row height.
constexpr int kPromoRowHeight = 36;
constexpr int kSignInRowHeight = 24;

constexpr int kTitleBandHeight = 50;

constexpr ARGB kSideLineColor = 0xFF1889CF;
constexpr ARGB kVersionTextColor = 0xFF87E5FF;

const wchar_t kVersionLabel[] = L"\u7248\u672c\uff1a";  // "版本："

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// An icon cell of a toolbar picture scaled into an inset of its button.
void DrawToolIcon(Gdiplus::Graphics& g, Gdiplus::Image* image, const RECT& button, int insetLeft,
                  int insetTop, int shrinkWidth, int shrinkHeight, int cellY, int cellWidth, int cellHeight) {
    // Layout hides a button through its rect, so this one test keeps the icon of a hidden button
    // off the screen. The shrink values cover both sides together: a left inset of 6 with a width
    // shrink of 13 leaves 7 pixels free on the right.
    if (IsHiddenRect(button)) return;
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

// The starting size is set here as well, because layout and painting work from m_nWidth and
// m_nHeight. OnSize replaces both with the real client size.
void CMainWnd::LoadSkinImages() {
    m_skin.LoadImages(m_state.SkinDir());
    m_nWidth = kMainWidth;
    m_nHeight = kMainHeight;
}

void CMainWnd::FreeSkinImages() {
    m_skin.FreeImages();
}

// Needs the skin pictures loaded and the current size stored first, since the button positions
// come from both. OnSize therefore stores the new size before it calls this. The title band is
// kept for the double-click test.
void CMainWnd::LayoutTitleButtons() {
    auto width = [&](SkinImage image) { return ImageWidth(m_skin.Image(image)); };
    TitleButtonRects r =
        LayoutTitleButtonRects(m_nWidth, m_nHeight, width(SkinImage::kFeedback), width(SkinImage::kOption),
                               width(SkinImage::kMin), width(SkinImage::kMax), width(SkinImage::kClose));
    m_buttons.SetTitleRects(r);
    m_rcTitleBand = r.titleBand;
}

// Runs again at each full skin painting, so a change in account binding or sign-in state reaches
// the buttons with the next repaint. A nonzero argument asks for the hidden layout.
void CMainWnd::LayoutToolbar(int hide) {
    m_buttons.SetToolbarRects(
        LayoutToolbarRects(m_nWidth, hide != 0, m_state.AccountBound(), m_state.SignInDone()));
}

void CMainWnd::LayoutPromoButtons(int show) {
    m_buttons.SetPromoRects(LayoutPromoRects(show != 0, m_state.TipPc(), m_state.TipFlash()));
}

void CMainWnd::OnPaint() {
    // The mouse handlers test the same counter, so the guide is on screen exactly while clicks go
    // to OnGuideClick, which counts the launch and invalidates the window to bring up the skin.
    if (m_state.Num() == 0) {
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
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    {
        // The inner block destroys the Graphics object before EndPaint releases the device context
        // it draws on.
        Gdiplus::Graphics graphics(dc);
        // Loaded from disk for each guide painting and released at the end of the block, so it
        // takes no place among the pictures held by m_skin.
        ImagePtr guide = LoadImageFile(m_state.SkinDir() + L"guide.jpg");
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

// Painting runs from back to front, and it also moves buttons: the tab strip's result decides
// which toolbar and promotion rects exist, and these same rects then serve the mouse handlers. In
// full screen only the version text is drawn.
void CMainWnd::PaintSkin(Gdiplus::Graphics& g) {
    const int W = m_nWidth;
    const int H = m_nHeight;
    if (!m_fullScreen.IsOn()) {
        PaintFrame(g);
        Gdiplus::SolidBrush white{Color(0xFFFFFFFF)};
        const RECT content = ContentBackgroundRect(W, H);
        g.FillRectangle(&white, static_cast<INT>(content.left), static_cast<INT>(content.top),
                        static_cast<INT>(content.right - content.left),
                        static_cast<INT>(content.bottom - content.top));
        Gdiplus::Pen sideLine(Color(kSideLineColor), 1.0f);
        g.DrawLine(&sideLine, 0, 41, 0, H - kBottomBandHeight);
        // The last visible column is W - 1; a line at W would fall outside the window.
        g.DrawLine(&sideLine, W - 1, 41, W - 1, H - kBottomBandHeight);
        DrawImagePart(g, m_skin.Image(SkinImage::kLogo), 25, 5, 62, 72, 0, 0, 62, 72);
        PaintTitleButtons(g);

        // The format object is shared through m_skin and may be missing, so the alignment is set
        // again before the tab titles are drawn.
        if (m_skin.StringFormat()) m_skin.StringFormat()->SetAlignment(Gdiplus::StringAlignmentNear);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        TabStripPaint tabs =
            PaintTabStrip(g, m_tabStrip, m_skin, [this](HWND child) { return GetWebTabPageTitle(child); });
        // Any result other than show or hide leaves the promotion rects as they were.
        if (tabs.promo == TabStripPaint::Promo::kShow) LayoutPromoButtons(1);
        if (tabs.promo == TabStripPaint::Promo::kHide) m_buttons.HidePromo();
        // The toolbar is laid out as shown only while a player tab is selected. This has to come
        // before PaintToolbar, which reads the new rects.
        LayoutToolbar(tabs.selectedPlayer ? 0 : 1);
        PaintToolbar(g, tabs.selectedPlayer);
        PaintPromotion(g);
        // The title band's left end goes over the logo's shadow.
        DrawImagePart(g, m_skin.Image(SkinImage::kTop), 0, 0, 15, kTitleBandHeight, 0, 0, 15,
                      kTitleBandHeight);
    }
    PaintVersion(g);
}

void CMainWnd::PaintFrame(Gdiplus::Graphics& g) {
    const int W = m_nWidth;
    const int H = m_nHeight;
    Gdiplus::Image* bottom = m_skin.Image(SkinImage::kBottom);
    DrawImagePart(g, bottom, 0, H - kBottomBandHeight, 10, kBottomBandHeight, 0, 0, 10, kBottomBandHeight);
    // The middle is a 10-pixel slice stretched between the ends: in a window 1000 wide it covers x
    // 10 to 989.
    DrawImagePart(g, bottom, 10, H - kBottomBandHeight, W - 20, kBottomBandHeight, 10, 0, 10,
                  kBottomBandHeight);
    DrawImagePart(g, bottom, W - 10, H - kBottomBandHeight, 20, kBottomBandHeight, 20, 0, 20,
                  kBottomBandHeight);
    Gdiplus::Image* top = m_skin.Image(SkinImage::kTop);
    DrawImagePart(g, top, 10, 0, W - 20, kTitleBandHeight, 10, 0, 10, kTitleBandHeight);
    // Drawn after the middle, which reaches 10 pixels into this end: at a width of 1000 the middle
    // stops at 990 and this cap starts at 980. The band's left end is left to PaintSkin, which
    // draws it after the logo.
    DrawImagePart(g, top, W - 20, 0, 20, kTitleBandHeight, 20, 0, 20, kTitleBandHeight);
    DrawImageScaled(g, m_skin.Image(SkinImage::kRightBottom), W - 10, H - 10, 8, 8);
    DrawImagePart(g, m_skin.Image(SkinImage::kTitleBg), W - 750, 2, 700, 47, 0, 0, 700, 47);
    // A single source column is stretched across the whole width, directly below the title band.
    DrawImagePart(g, m_skin.Image(SkinImage::kShade), 0, kTitleBandHeight, W, 36, 0, 1, 1, 36);
}

void CMainWnd::PaintTitleButtons(Gdiplus::Graphics& g) {
    // Each button's state is passed on as the sprite row. The maximise button changes picture
    // while the window is maximised, but LayoutTitleButtons sizes it from kMax in both cases, so
    // the two pictures should have equal widths.
    const struct {
        MainButton button;
        SkinImage image;
        int rowHeight;
    } faces[] = {
        {MainButton::kMin, SkinImage::kMin, kTitleRowHeight},
        {MainButton::kMax, m_bMaximized ? SkinImage::kMaxNormal : SkinImage::kMax, kTitleRowHeight},
        {MainButton::kFeedback, SkinImage::kFeedback, kFeedbackRowHeight},
        {MainButton::kClose, SkinImage::kClose, kTitleRowHeight},
        {MainButton::kOption, SkinImage::kOption, kTitleRowHeight},
        {MainButton::kBoss, SkinImage::kBoss, kBossRowHeight},
    };
    for (const auto& face : faces) {
        DrawSpriteRow(g, m_skin.Image(face.image), m_buttons.State(face.button), face.rowHeight,
                      m_buttons.Rect(face.button));
    }
}

void CMainWnd::PaintToolbar(Gdiplus::Graphics& g, const stTabItem* selectedPlayer) {
    // The button faces go first, in the row for their mouse state; the icons are then drawn on top
    // and do not change with that state.
    for (MainButton button :
         {MainButton::kRefresh, MainButton::kActivate, MainButton::kPay, MainButton::kService,
          MainButton::kNewbie, MainButton::kFullScreen, MainButton::kRepair, MainButton::kMute,
          MainButton::kCapture, MainButton::kAlarm}) {
        DrawSpriteRow(g, m_skin.Image(SkinImage::kToolBtn), m_buttons.State(button), kToolRowHeight,
                      m_buttons.Rect(button));
    }
    DrawSpriteRow(g, m_skin.Image(SkinImage::kToolBtn2), m_buttons.State(MainButton::kShortcut),
                  kToolRowHeight, m_buttons.Rect(MainButton::kShortcut));

    Gdiplus::Image* subBar = m_skin.Image(SkinImage::kSubBar);
    // The last argument is the cell's top in the picture. Cells are 18 high, so the fourth one
    // starts at 3 * 18 = 54.
    DrawSubBarIcon(g, subBar, m_buttons.Rect(MainButton::kRefresh), 0);
    DrawSubBarIcon(g, subBar, m_buttons.Rect(MainButton::kActivate), 18);
    DrawSubBarIcon(g, subBar, m_buttons.Rect(MainButton::kPay), 36);
    DrawSubBarIcon(g, subBar, m_buttons.Rect(MainButton::kService), 54);
    DrawSubBarIcon(g, subBar, m_buttons.Rect(MainButton::kNewbie), 72);

    Gdiplus::Image* toolbar = m_skin.Image(SkinImage::kToolbar);
    DrawToolbarIcon(g, toolbar, m_buttons.Rect(MainButton::kFullScreen), 0);
    DrawToolbarIcon(g, toolbar, m_buttons.Rect(MainButton::kRepair), 17);
    DrawToolbarIcon(g, toolbar, m_buttons.Rect(MainButton::kCapture), 85);
    DrawToolbarIcon(g, toolbar, m_buttons.Rect(MainButton::kAlarm), 102);
    // With no player selected the pointer is null and the icon for sound off is used.
    const bool soundOn = selectedPlayer && selectedPlayer->soundOn == 1;
    DrawToolbarIcon(g, toolbar, m_buttons.Rect(MainButton::kMute), soundOn ? 34 : 51);
    // This cell is 71 wide instead of 50, so it needs its own insets. It is the fifth row of the
    // picture, at 4 * 17 = 68.
    DrawToolIcon(g, toolbar, m_buttons.Rect(MainButton::kShortcut), 8, 3, 16, 7, 68, 71, 17);

    // The row comes from the blink counter and not from the mouse state, so this button does not
    // show hover or press.
    DrawSpriteRow(g, m_skin.Image(SkinImage::kWerwre), m_nBlinkCount, kSignInRowHeight,
                  m_buttons.Rect(MainButton::kSignIn));
}

void CMainWnd::PaintPromotion(Gdiplus::Graphics& g) {
    DrawSpriteRow(g, m_skin.Image(SkinImage::kFirst), m_buttons.PromoAreaRow(), kPromoRowHeight,
                  m_buttons.PromoAreaRect());
    DrawSpriteRow(g, m_skin.Image(SkinImage::kPc), m_buttons.State(MainButton::kMarlo), kPromoRowHeight,
                  m_buttons.Rect(MainButton::kMarlo));
    DrawSpriteRow(g, m_skin.Image(SkinImage::kSmall), m_buttons.State(MainButton::kKimbo), kPromoRowHeight,
                  m_buttons.Rect(MainButton::kKimbo));
    const PartnerProgress marlo = m_partners.Marlo();
    const PartnerProgress kimbo = m_partners.Kimbo();
    // A partner without a total has no progress to show, so neither track nor fill is drawn.
    if (marlo.total > 0) PaintPromoProgress(g, m_buttons.Rect(MainButton::kMarlo), marlo);
    if (kimbo.total > 0) PaintPromoProgress(g, m_buttons.Rect(MainButton::kKimbo), kimbo);
}

void CMainWnd::PaintPromoProgress(Gdiplus::Graphics& g, const RECT& button, PartnerProgress progress) {
    if (IsHiddenRect(button)) return;
    Gdiplus::Image* bar = m_skin.Image(SkinImage::kProgressThin);
    const int L = button.left;
    const int T = button.top + 32;
    // The track: caps and a stretched middle, from the picture's first row.
    DrawImagePart(g, bar, L + 18, T, 5, 5, 0, 0, 5, 5);
    DrawImagePart(g, bar, L + 23, T, kPromoBarLength, 5, 5, 0, 30, 5);
    // The right cap has a fixed place 70 pixels after the middle starts at 23, so a change to
    // kPromoBarLength must be matched here.
    DrawImagePart(g, bar, L + 93, T, 5, 5, 35, 0, 5, 5);
    // The fill over it, from the second row.
    const int fill = PromoBarFillWidth(progress.done, progress.total);
    DrawImagePart(g, bar, L + 18, T, 5, 5, 0, 5, 5, 5);
    DrawImagePart(g, bar, L + 23, T, fill, 5, 5, 5, 30, 5);
    // The end cap follows the fill: a fill of 35 puts it at L + 58, and one of 70 exactly over the
    // track's own cap. At 0 the two caps touch, so a short mark still shows.
    DrawImagePart(g, bar, L + 23 + fill, T, 5, 5, 35, 5, 5, 5);
}

void CMainWnd::PaintVersion(Gdiplus::Graphics& g) {
    Gdiplus::SolidBrush brush{Color(kVersionTextColor)};
    CString text = CString(kVersionLabel) + m_state.FileVersion();
    // A local format keeps this text independent of the alignment set on the shared one.
    Gdiplus::StringFormat format;
    g.DrawString(text, -1, m_skin.Font(), Gdiplus::PointF(10.0f, static_cast<float>(m_nHeight - 20)), &format,
                 &brush);
}

void CMainWnd::InvalidateRect(const RECT& rect, BOOL erase) const {
    // A button's repaint rect may belong to a hidden button, so callers need not check this
    // themselves.
    if (IsHiddenRect(rect)) return;
    ::InvalidateRect(m_hWnd, &rect, erase);
}
