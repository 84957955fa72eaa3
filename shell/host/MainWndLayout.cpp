/*
 * Computes where the main window's parts stand, from sizes and flags alone, without keeping any
 * state. Painting and mouse handling can therefore call the same functions and agree on the
 * places. Rectangles are half-open: right and bottom lie just outside. Buttons in a row are
 * chained, each placed from the one before, so the order of assignments matters. The border
 * functions work as a sequence: zones are laid out, a point is turned into a hit code, and that
 * code into a sizing edge or a cursor.
 */
#include "shell/host/MainWndLayout.h"

namespace {

// Left equals right, so the rectangle is empty and PointInRect fails for every point, even (-1,
// -1). A hidden button thus needs no separate check before a hit test.
constexpr RECT kHidden = {-1, -1, -1, -1};

// Title buttons are 26 pixels high in a 27-pixel row from y 1.
constexpr int kTitleButtonTop = 1;
constexpr int kTitleButtonBottom = 27;

// Toolbar buttons: 63 x 24 faces in the band below the title.
constexpr int kToolTop = 57;
constexpr int kToolBottom = 81;
constexpr int kToolWidth = 63;
constexpr int kToolWideWidth = 87;
constexpr int kLeftGroupGap = 10;
constexpr int kRightGroupGap = 5;

// Full screen has no bands: the tab windows keep 2 pixels from the edges.
constexpr int kFullScreenMargin = 2;

// A tab's window starts past the window's 1-pixel side line, or past the
// games panel when the panel stands beside it.
int TabWindowLeft(bool leftPanel) {
    return leftPanel ? 1 + kGamesPanelWidth : 1;
}

// Takes top and bottom from the previous button, so moving the first one vertically moves the row.
// Passing kHidden as previous would put the button near the window's top left corner.
RECT RightOf(const RECT& previous, int gap, int width) {
    return RECT{previous.right + gap, previous.top, previous.right + gap + width, previous.bottom};
}

}  // namespace

bool PointInRect(const RECT& rect, POINT point) {
    return ::PtInRect(&rect, point) != FALSE;
}

// Only the feedback button is tied to the window's right edge; the others follow from the picture
// widths. With width 1000 and feedbackWidth 50, feedback spans 803 to 853 and option starts at
// 855. A wider picture pushes all later buttons to the right.
TitleButtonRects LayoutTitleButtonRects(int width, int height, int feedbackWidth, int optionWidth,
                                        int minWidth, int maxWidth, int closeWidth) {
    TitleButtonRects r;
    r.feedback = {width - 197, 5, width - 197 + feedbackWidth, 19};
    r.option = {r.feedback.right + 2, kTitleButtonTop, r.feedback.right + 2 + optionWidth,
                kTitleButtonBottom};
    r.min = {r.option.right + 1, kTitleButtonTop, r.option.right + 1 + minWidth, kTitleButtonBottom};
    r.max = {r.min.right + 1, kTitleButtonTop, r.min.right + 1 + maxWidth, kTitleButtonBottom};
    r.close = {r.max.right + 1, kTitleButtonTop, r.max.right + 1 + closeWidth, kTitleButtonBottom};
    r.titleBand = {20, 0, width, 50};
    r.boss = {width - 125, height - 23, width - 15, height - 4};
    return r;
}

ToolbarRects LayoutToolbarRects(int width, bool hide, bool accountBound, bool signInDone) {
    ToolbarRects r;
    const RECT first = {102, kToolTop, 102 + kToolWidth, kToolBottom};
    if (accountBound) {
        r.activate = kHidden;
        // Refresh takes the place of the activate button, and the chain behind it moves 73 pixels
        // left: pay starts at 175 instead of 248.
        r.refresh = first;
    } else {
        r.activate = first;
        r.refresh = {175, kToolTop, 175 + kToolWidth, kToolBottom};
    }
    if (hide) {
        r.pay = r.service = r.newbie = r.signIn = kHidden;
        r.fullScreen = r.repair = r.mute = r.capture = r.alarm = r.shortcut = kHidden;
        // Activate and refresh are already set and stay visible when the rest is hidden.
        return r;
    }
    r.pay = RightOf(r.refresh, kLeftGroupGap, kToolWidth);
    r.service = RightOf(r.pay, kLeftGroupGap, kToolWidth);
    r.newbie = RightOf(r.service, kLeftGroupGap, kToolWidth);
    // Signed in today: the button goes and nothing moves into its place.
    r.signIn = signInDone ? kHidden : RightOf(r.newbie, kLeftGroupGap, kToolWidth);

    // The right group is counted from the window's right edge. Five 63-pixel faces, the 87-pixel
    // one and five gaps of 5 make 427, so shortcut ends 3 pixels short of that edge.
    r.fullScreen = {width - 430, r.refresh.top, width - 367, r.refresh.bottom};
    r.repair = RightOf(r.fullScreen, kRightGroupGap, kToolWidth);
    r.mute = RightOf(r.repair, kRightGroupGap, kToolWidth);
    r.capture = RightOf(r.mute, kRightGroupGap, kToolWidth);
    r.alarm = RightOf(r.capture, kRightGroupGap, kToolWidth);
    r.shortcut = RightOf(r.alarm, kRightGroupGap, kToolWideWidth);
    // Shifted only after the chain is complete; alarm and the others keep their row.
    r.shortcut.top += 1;
    r.shortcut.bottom += 1;
    return r;
}

PromoRects LayoutPromoRects(bool show, bool tipPc, bool tipFlash) {
    PromoRects r;
    if (!show) {
        r.area = r.marlo = r.kimbo = kHidden;
        return r;
    }
    r.area = {350, 50, 464, 86};
    // Each place is 114 pixels wide with a gap of 25: marlo spans 489 to 603, and kimbo 628 to 742
    // when both show. Without marlo, kimbo moves up into 489 to 603, leaving no hole.
    const RECT marloPlace = {r.area.right + 25, 50, r.area.right + 139, 86};
    r.marlo = tipPc ? marloPlace : kHidden;
    if (!tipFlash) {
        r.kimbo = kHidden;
    } else if (tipPc) {
        r.kimbo = {r.marlo.right + 25, r.marlo.top, r.marlo.right + 139, 86};
    } else {
        r.kimbo = marloPlace;
    }
    return r;
}

RECT TabRect(int x, int width) {
    return RECT{x, 22, x + width, 50};
}

// A 13 x 13 box, 7 pixels in from the tab's right edge. For a tab at x 100 with width 120 it spans
// 200 to 213. It has to use the same x and width as TabRect to stay on its tab.
RECT TabCloseBoxRect(int x, int width) {
    return RECT{x + width - 20, 32, x + width - 7, 45};
}

RECT TabContentRect(int clientWidth, int clientHeight, bool fullScreen) {
    if (fullScreen) {
        return RECT{1, kFullScreenMargin, clientWidth - kFullScreenMargin, clientHeight - kFullScreenMargin};
    }
    return RECT{1, kContentTop, clientWidth - 2, clientHeight - kBottomBandHeight};
}

RECT WebTabRect(const RECT& content, int windowWidth, bool leftPanel) {
    return RECT{TabWindowLeft(leftPanel), content.top, windowWidth - 1, content.bottom};
}

// Starts from TabContentRect, then moves the left side clear of the games panel. In full screen
// the bottom goes down to the full height, while the top and right margins stay.
RECT SizedTabWindowRect(int width, int height, bool fullScreen, bool leftPanel) {
    RECT rect = TabContentRect(width, height, fullScreen);
    rect.left = TabWindowLeft(leftPanel);
    if (fullScreen) rect.bottom = height;
    return rect;
}

// Its right edge equals TabWindowLeft with the panel shown, so panel and tab touch without
// overlapping. Change both together.
RECT GamesPanelRect(int height) {
    return RECT{1, kContentTop, 1 + kGamesPanelWidth, height - kBottomBandHeight};
}

RECT ContentBackgroundRect(int width, int height) {
    return RECT{1, kContentTop, width - 1, height - kBottomBandHeight};
}

// The zones reach 2 pixels outside at the top and left, and the corners also do so past R and B.
// Corners overlap the sides on purpose; HitTestBorderZones settles which one wins.
BorderZones LayoutBorderZoneRects(int R, int B) {
    BorderZones z;
    z.top = {-2, -2, R, 3};
    z.left = {-2, -2, 3, B};
    z.right = {R - 3, -2, R, B};
    z.bottom = {-2, B - 3, R, B};
    z.topLeft = {-2, -2, 3, 3};
    z.topRight = {R - 3, -2, R + 2, 3};
    z.bottomLeft = {-2, B - 3, 3, B + 2};
    z.bottomRight = {R - 3, B - 3, R + 2, B + 2};
    return z;
}

int HitTestBorderZones(const BorderZones& z, POINT p) {
    const struct {
        const RECT& zone;
        int code;
    } order[] = {
        {z.bottomLeft, HTBOTTOMLEFT},   {z.topLeft, HTTOPLEFT}, {z.topRight, HTTOPRIGHT},
        {z.bottomRight, HTBOTTOMRIGHT}, {z.left, HTLEFT},       {z.top, HTTOP},
        {z.bottom, HTBOTTOM},           {z.right, HTRIGHT},
    };
    // The first match wins, so corners must stay ahead of sides. Point (1, 1) lies in topLeft,
    // left and top, and gives HTTOPLEFT; with the sides first, diagonal sizing could not be
    // reached there.
    for (const auto& entry : order) {
        if (PointInRect(entry.zone, p)) return entry.code;
    }
    return HTNOWHERE;
}

int SizeEdgeForHitCode(int hitCode) {
    switch (hitCode) {
        case HTLEFT:
            return WMSZ_LEFT;
        case HTRIGHT:
            return WMSZ_RIGHT;
        case HTTOP:
            return WMSZ_TOP;
        case HTTOPLEFT:
            return WMSZ_TOPLEFT;
        case HTTOPRIGHT:
            return WMSZ_TOPRIGHT;
        case HTBOTTOM:
            return WMSZ_BOTTOM;
        case HTBOTTOMLEFT:
            return WMSZ_BOTTOMLEFT;
        case HTBOTTOMRIGHT:
            return WMSZ_BOTTOMRIGHT;
        default:
            // No WMSZ edge has the value 0, so callers can read it as "not on a border".
            return 0;
    }
}

// The IDC values are resource ids in pointer form, meant for LoadCursor with a null instance;
// never read them as text.
const wchar_t* CursorForHitCode(int hitCode) {
    switch (hitCode) {
        case HTLEFT:
        case HTRIGHT:
            return IDC_SIZEWE;
        case HTTOP:
        case HTBOTTOM:
            return IDC_SIZENS;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            return IDC_SIZENWSE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            return IDC_SIZENESW;
        default:
            return IDC_ARROW;
    }
}

int PromoBarFillWidth(long long done, long long total) {
    // Also keeps a total that is still unknown (0) out of the division below.
    if (total <= 0 || done <= 0) return 0;
    if (done >= total) return kPromoBarLength;
    // Multiplies before dividing, since done / total alone would be 0 here. The result rounds
    // down, so the bar is full only once done reaches total.
    return static_cast<int>(kPromoBarLength * done / total);
}

namespace {
InsetRect Inset(int left, int top, int right, int bottom, int dx, int dy, int shrinkW, int shrinkH) {
    // A hidden button's rectangle (-1, -1, -1, -1) has right == left; the
    // painter's convention for "no rectangle" is right one less than left.
    if (right == left - 1) return {-1, -1, -1, -1};
    // Gives position and size, not right and bottom. The shrink values cover both sides:
    // GetInnerRect1 on a 63 x 24 face at (102, 57) yields 108, 60, 50, 18, which leaves 6 pixels
    // on the left and 7 on the right.
    return {left + dx, top + dy, right - left - shrinkW, bottom - top - shrinkH};
}
}  // namespace

InsetRect GetInnerRect1(int left, int top, int right, int bottom) {
    return Inset(left, top, right, bottom, 6, 3, 13, 6);
}

InsetRect GetInnerRect2(int left, int top, int right, int bottom) {
    return Inset(left, top, right, bottom, 7, 4, 13, 7);
}

InsetRect GetInnerRect3(int left, int top, int right, int bottom) {
    return Inset(left, top, right, bottom, 8, 3, 16, 7);
}
