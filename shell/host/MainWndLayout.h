#pragma once
// Geometry of the main window's painted parts, as plain functions of the
// window size and a few flags: the title buttons, the toolbar, the
// promotion buttons, the tab strip's hit areas, the content area (tab
// windows, games panel, white background), the resize border zones and the
// promotion download bar. The window keeps the results in its members.

#include <windows.h>

// Ids that the hovered button takes in CMainWnd::m_nHoverId (0: none).
enum MainButtonId {
    kButtonNone = 0,
    kButtonMin = 2,
    kButtonMax = 3,
    kButtonClose = 4,
    kButtonOption = 5,
    kButtonBoss = 6,
    kButtonRepair = 7,
    kButtonRefresh = 8,
    kButtonService = 9,
    kButtonMute = 10,
    kButtonShortcut = 11,
    kButtonActivate = 12,
    kButtonFullScreen = 13,
    kButtonPay = 14,
    kButtonNewbie = 15,
    kButtonSignIn = 16,
    kButtonCapture = 20,
    kButtonAlarm = 21,
    kButtonFeedback = 22,
};

// Title band: fixed heights, widths from the button pictures.
struct TitleButtonRects {
    RECT feedback, option, min, max, close, titleBand, boss;
};
TitleButtonRects LayoutTitleButtonRects(int width, int height, int feedbackWidth, int optionWidth,
                                        int minWidth, int maxWidth, int closeWidth);

// Toolbar: activation and refresh always; the rest only in player mode
// (hide false), each hidden otherwise.
struct ToolbarRects {
    RECT activate, refresh, pay, service, newbie, signIn, fullScreen, repair, mute, capture, alarm, shortcut;
};
ToolbarRects LayoutToolbarRects(int width, bool hide, bool accountBound, bool signInDone);

// Promotion area and the two partner buttons; all hidden when show is false.
// The Kimbo button takes the Marlo button's place while that one is off.
struct PromoRects {
    RECT area, marlo, kimbo;
};
PromoRects LayoutPromoRects(bool show, bool tipPc, bool tipFlash);

// A tab of the strip, (x, 22)-(x + width, 50), and its close box.
RECT TabRect(int x, int width);
RECT TabCloseBoxRect(int x, int width);

// The content area: the white band between the toolbar band and the 27-pixel
// bottom band, where the tab windows stand and the 230-pixel games panel
// stands left of the tabs that have it beside them.
constexpr int kContentTop = 86;
constexpr int kBottomBandHeight = 27;
constexpr int kGamesPanelWidth = 230;

// Where the tab windows stand in a client area: (1, 86)-(width - 2,
// height - 27), or (1, 2)-(width - 2, height - 2) in full screen.
RECT TabContentRect(int clientWidth, int clientHeight, bool fullScreen);
// A web tab's window as it is made inside the content rectangle: from x 1,
// or from x 231 when the games panel stands beside it, to 1 pixel before
// the window's edge.
RECT WebTabRect(const RECT& content, int windowWidth, bool leftPanel);
// A tab's window as a new window size places it: from x 1 or 231 to
// width - 2, and from the content area's top to its bottom (to the window's
// bottom in full screen).
RECT SizedTabWindowRect(int width, int height, bool fullScreen, bool leftPanel);
// The games panel: (1, 86)-(231, height - 27).
RECT GamesPanelRect(int height);
// The white background behind the tab windows: (1, 86)-(width - 1, height - 27).
RECT ContentBackgroundRect(int width, int height);

// Resize zones along the client rectangle (0, 0, right, bottom).
struct BorderZones {
    RECT top, left, right, bottom, topLeft, topRight, bottomLeft, bottomRight;
};
BorderZones LayoutBorderZoneRects(int right, int bottom);
// The hit code (HTBOTTOMLEFT ... HTRIGHT) of the first zone that holds the
// client point, corners first; HTNOWHERE when none does.
int HitTestBorderZones(const BorderZones& zones, POINT point);
// The WMSZ_ edge that SC_SIZE takes for a border hit code; 0 for other codes.
int SizeEdgeForHitCode(int hitCode);
// The cursor resource (IDC_*) shown over a hit code.
const wchar_t* CursorForHitCode(int hitCode);

// Filled width of a promotion download bar 70 pixels long.
constexpr int kPromoBarLength = 70;
int PromoBarFillWidth(long long done, long long total);

bool PointInRect(const RECT& rect, POINT point);

// Inset rectangles of the painter, inside a button's rectangle: x, y, width,
// height; all -1 for a rectangle whose right is one less than its left.
struct InsetRect {
    int x, y, width, height;
};
InsetRect GetInnerRect1(int left, int top, int right, int bottom);
InsetRect GetInnerRect2(int left, int top, int right, int bottom);
InsetRect GetInnerRect3(int left, int top, int right, int bottom);
