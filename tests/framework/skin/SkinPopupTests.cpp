// The skinned pop-ups' base on a real window and a real mouse: the drag from
// its drag area only, moves, presses and releases reaching its buttons and
// its own spots, what they change drawn on the screen, and the hover taken
// away when the mouse leaves (only where asked for); a layered pop-up drawn
// whole at each change.

#include <gtest/gtest.h>

#include <vector>

#include "framework/skin/LayeredDraw.h"
#include "framework/skin/SkinPopup.h"
#include "tests/framework/test_resources.h"
#include "tests/support/Harness.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/WindowTestEnvironment.h"
#include "tests/support/XInput.h"

using namespace harness;

namespace {

// A probe dialog paints flat colours, one per button row and spot state, so a single pixel tells
// which state was drawn. The tests send the pointer to window points turned into screen points,
// then wait for a pixel, a message count or the probe's state to change before they check the
// outcome. The probe's hooks record actions, spot moves and spot releases, while its painting
// reads the button rows and the lit flag. Message counters must exist before the input they count,
// and the pointer is parked in the screen's corner before a pop-up opens.
constexpr int kWidth = 200;
constexpr int kHeight = 120;
// A hover-only button A and a press button B; a spot S inside the drag
// strip and a spot T below it.
enum { kButtonA = 1, kButtonB = 2 };
// A lies wholly inside the drag strip, at heights 5 to 25 of its 30, so a press on it shows
// whether buttons win over dragging. B lies below the strip.
constexpr RECT kRectA = {160, 5, 190, 25};
constexpr RECT kRectB = {20, 80, 80, 110};
constexpr RECT kSpotS = {100, 5, 130, 25};
constexpr RECT kSpotT = {100, 80, 140, 110};
constexpr RECT kDragStrip = {0, 0, kWidth, 30};

// Faces by row, and the spots' faces.
constexpr Gdiplus::ARGB kBody = 0xFFFAFAFA;
// Indexed directly by a button's row, so the order must stay normal, hover, pressed: blue, green,
// red.
constexpr Gdiplus::ARGB kRowColours[] = {0xFF2040C0, 0xFF20C040, 0xFFC02020};
constexpr Gdiplus::ARGB kSpotColour = 0xFF808080;
constexpr Gdiplus::ARGB kSpotLitColour = 0xFF000000;

COLORREF Rgb(Gdiplus::ARGB argb) {
    return argb & 0xFFFFFF;
}

// For kRectA this gives 175, 15 and for kSpotT 120, 95, both well inside their rectangles.
POINT Middle(const RECT& rect) {
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

class ProbePopup : public CSkinPopup {
public:
    explicit ProbePopup(bool trackLeave, Surface surface = Surface::kBuffered)
        : CSkinPopup(IDD_TEST_POPUP, nullptr, surface), m_trackLeave(trackLeave) {
        // The buttons are added before the window exists, so the first painting during dialog
        // setup already finds their rectangles and rows.
        m_buttons.Add(kButtonA, {SkinActs::kWhileLit, SkinPress::kNotShown, kLitAlone}, kRectA);
        m_buttons.Add(kButtonB, {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn}, kRectB);
    }

    int Row(int id) const { return m_buttons.Row(id); }
    std::vector<int> actions;
    std::vector<POINT> spotReleases;
    int spotMoves = 0;
    bool spotLit = false;

protected:
    // Runs while Create is still in progress. The layered test depends on that: it reads the drawn
    // picture right after Create, before the window is shown.
    BOOL OnInitDialog() override {
        CSkinPopup::OnInitDialog();
        SetShape(kWidth, kHeight, 4);
        PlaceTopmost(300, 200);
        SetDragArea(kDragStrip);
        if (m_trackLeave) TrackMouseLeave();
        Redraw();
        return TRUE;
    }

    // The body is filled first because it covers the whole window; the faces go on top of it. S
    // has one face whatever the mouse does, only T changes colour.
    void PaintPopup(Gdiplus::Graphics& g) override {
        Gdiplus::SolidBrush body{Gdiplus::Color(kBody)};
        g.FillRectangle(&body, 0, 0, kWidth, kHeight);
        for (int id : {kButtonA, kButtonB}) Fill(g, m_buttons.Rect(id), kRowColours[m_buttons.Row(id)]);
        Fill(g, kSpotS, kSpotColour);
        Fill(g, kSpotT, spotLit ? kSpotLitColour : kSpotColour);
    }

    void OnButtonAction(int id) override { actions.push_back(id); }

    // Returns true on either spot, which marks the move as taken and lets a hovered button stay
    // lit. T is repainted only when the mouse crosses its edge, not on each move within it. A move
    // from T to the body turns T off and returns false, so the buttons lose their hover too.
    bool OnSpotMouseMove(POINT point) override {
        ++spotMoves;
        const bool onT = ::PtInRect(&kSpotT, point) != FALSE;
        if (onT != spotLit) {
            spotLit = onT;
            Repaint(kSpotT);
        }
        return onT || ::PtInRect(&kSpotS, point);
    }

    // Answers for a point without touching the lit flag or the move count. S is the spot that
    // matters for dragging, since it lies inside the strip.
    bool HoldsSpot(POINT point) const override {
        return ::PtInRect(&kSpotS, point) || ::PtInRect(&kSpotT, point);
    }

    void OnSpotButtonUp(POINT point) override { spotReleases.push_back(point); }

private:
    // RECT holds edges and FillRectangle wants a width and height. The casts pick the INT
    // overload; plain LONG arguments would be ambiguous between it and the REAL one.
    static void Fill(Gdiplus::Graphics& g, const RECT& rect, Gdiplus::ARGB colour) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
        g.FillRectangle(&brush, static_cast<INT>(rect.left), static_cast<INT>(rect.top),
                        static_cast<INT>(rect.right - rect.left), static_cast<INT>(rect.bottom - rect.top));
    }

    bool m_trackLeave;
};

RECT WindowRect(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return rect;
}

// What the screen shows at a point of the window.
COLORREF ShownAt(HWND window, POINT point) {
    // With the window at 300, 200, the middle of A is read at screen point 475, 215. The shot is
    // one pixel in size, hence pixel 0, 0.
    const RECT r = WindowRect(window);
    return ScreenShot(RECT{r.left + point.x, r.top + point.y, r.left + point.x + 1, r.top + point.y + 1})
        .Pixel(0, 0);
}

// Takes a new shot on each try, as drawing may reach the screen later than the state changes. A
// colour distance of up to 8 still counts as a match.
bool WaitForShown(HWND window, POINT point, Gdiplus::ARGB colour) {
    return WaitUntil([&] { return ColourDistance(ShownAt(window, point), Rgb(colour)) <= 8; }, kScreenWaitMs);
}

bool MoveTo(HWND window, POINT point) {
    return Xdotool("mousemove " + ScreenPointText(window, point.x, point.y));
}

class SkinPopupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Xdotool("mousemove 0 0")); }

    // Made and shown, its body on the screen.
    void Open(ProbePopup& popup) {
        ASSERT_TRUE(popup.Create(IDD_TEST_POPUP, nullptr));
        popup.ShowWindow(SW_SHOWNOACTIVATE);
        // The point 10, 110 lies off both buttons and both spots, so it has the body colour
        // whatever their state.
        ASSERT_TRUE(WaitForShown(popup, POINT{10, kHeight - 10}, kBody));
    }
};

}  // namespace

TEST_F(SkinPopupTest, OnlyAPressInTheDragAreaOffTheButtonsAndSpotsDrags) {
    ProbePopup popup(false);
    Open(popup);
    HWND hwnd = popup;
    EXPECT_EQ(popup.Width(), kWidth);
    EXPECT_EQ(popup.Height(), kHeight);

    const RECT before = WindowRect(hwnd);
    EXPECT_EQ(before.left, 300);
    EXPECT_EQ(before.right - before.left, kWidth);
    // The press starts at 40, 15, in the strip but clear of A and S. Press, move and release go in
    // one command because the drag holds up the press's handling until the release arrives.
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(hwnd, 40, 15) +
                        " mousedown 1 mousemove_relative 40 30 mouseup 1"));
    ASSERT_TRUE(WaitUntil([&] { return WindowRect(hwnd).left == before.left + 40; }, 5000)) << "dragged";
    EXPECT_EQ(WindowRect(hwnd).top, before.top + 30);

    // A drag would run inside the press's handling, up to the release.
    const struct {
        const char* name;
        POINT at;
    } stays[] = {
        {"a button in the strip", Middle(kRectA)},
        {"a spot in the strip", Middle(kSpotS)},
        {"the body below the strip", POINT{40, 60}},
    };
    for (const auto& c : stays) {
        // Read anew for each case, since the drag above has already moved the window.
        const RECT placed = WindowRect(hwnd);
        MessageCounter presses(hwnd, WM_LBUTTONDOWN);
        ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(hwnd, c.at.x, c.at.y) +
                            " mousedown 1 mousemove_relative 40 30 mouseup 1"));
        ASSERT_TRUE(WaitUntil([&] { return presses.Count() == 1; })) << c.name;
        // There is no change to wait for here, so the position is compared only after the press
        // was counted and the window has answered; an earlier look would prove nothing.
        ASSERT_TRUE(RoundTrip(hwnd));
        EXPECT_EQ(WindowRect(hwnd).left, placed.left) << c.name;
    }
}

TEST_F(SkinPopupTest, MovesPressesAndReleasesReachTheButtonsFirstThenTheSpots) {
    ProbePopup popup(false);
    Open(popup);
    HWND hwnd = popup;

    ASSERT_TRUE(MoveTo(hwnd, Middle(kRectA)));
    EXPECT_TRUE(WaitForShown(hwnd, Middle(kRectA), kRowColours[kRowHover])) << "A's hover drawn";
    // The counter rises on each move that reaches the spot hook, on a spot or not. It can be 0
    // because the pointer jumped from the screen's corner straight onto A.
    EXPECT_EQ(popup.spotMoves, 0) << "a move over a button is the buttons' only";

    // A spot holds the mouse: the button keeps its hover.
    ASSERT_TRUE(MoveTo(hwnd, Middle(kSpotT)));
    EXPECT_TRUE(WaitForShown(hwnd, Middle(kSpotT), kSpotLitColour)) << "the spot's own repaint";
    EXPECT_EQ(popup.Row(kButtonA), kRowHover);

    // Off everything: the spot and the button lose their hover.
    ASSERT_TRUE(MoveTo(hwnd, POINT{40, 60}));
    EXPECT_TRUE(WaitForShown(hwnd, Middle(kRectA), kRowColours[kRowNormal]));
    EXPECT_TRUE(WaitForShown(hwnd, Middle(kSpotT), kSpotColour));

    // A press button: hover, press, and its action on the release.
    ASSERT_TRUE(MoveTo(hwnd, Middle(kRectB)));
    EXPECT_TRUE(WaitForShown(hwnd, Middle(kRectB), kRowColours[kRowHover]));
    MessageCounter presses(hwnd, WM_LBUTTONDOWN);
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(WaitUntil([&] { return presses.Count() == 1; }));
    EXPECT_TRUE(WaitForShown(hwnd, Middle(kRectB), kRowColours[kRowPressed])) << "B's press drawn";
    // B acts after a press and release, so nothing may be recorded while the button is still down.
    EXPECT_TRUE(popup.actions.empty());
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(WaitUntil([&] { return !popup.actions.empty(); }));
    EXPECT_EQ(popup.actions, std::vector<int>{kButtonB});
    EXPECT_TRUE(WaitForShown(hwnd, Middle(kRectB), kRowColours[kRowNormal]));
    EXPECT_TRUE(popup.spotReleases.empty()) << "a release on a button is the buttons' only";

    // A release off the buttons comes to the spots, with its point.
    MessageCounter releases(hwnd, WM_LBUTTONUP);
    ASSERT_TRUE(MoveTo(hwnd, Middle(kSpotT)));
    ASSERT_TRUE(Xdotool("click 1"));
    // The counter was made after B's release, so a count of 1 belongs to this click.
    ASSERT_TRUE(WaitUntil([&] { return releases.Count() == 1; }));
    ASSERT_EQ(popup.spotReleases.size(), 1u);
    EXPECT_EQ(popup.spotReleases[0].x, Middle(kSpotT).x);
    EXPECT_EQ(popup.spotReleases[0].y, Middle(kSpotT).y);
    EXPECT_EQ(popup.actions.size(), 1u);
}

TEST_F(SkinPopupTest, LeavingTakesTheHoverAwayOnlyWhereAskedFor) {
    for (bool trackLeave : {true, false}) {
        SCOPED_TRACE(trackLeave ? "leave tracked" : "leave not tracked");
        // SetUp runs once for the test, not once per round, so the pointer is parked again before
        // the second pop-up opens.
        ASSERT_TRUE(Xdotool("mousemove 0 0"));
        ProbePopup popup(trackLeave);
        Open(popup);
        HWND hwnd = popup;
        ASSERT_TRUE(MoveTo(hwnd, Middle(kRectA)));
        ASSERT_TRUE(WaitForShown(hwnd, Middle(kRectA), kRowColours[kRowHover]));

        MessageCounter leaves(hwnd, WM_MOUSELEAVE);
        // This is 50 pixels beyond the window's right edge, at the height of A's middle.
        ASSERT_TRUE(MoveTo(hwnd, POINT{kWidth + 50, 15}));
        if (trackLeave) {
            ASSERT_TRUE(WaitUntil([&] { return leaves.Count() == 1; }));
            EXPECT_TRUE(WaitForShown(hwnd, Middle(kRectA), kRowColours[kRowNormal]));
            EXPECT_EQ(popup.Row(kButtonA), kRowNormal);
        } else {
            // With no leave message to wait for, the round trip comes before checking that none
            // was counted.
            ASSERT_TRUE(RoundTrip(hwnd));
            EXPECT_EQ(leaves.Count(), 0);
            EXPECT_EQ(popup.Row(kButtonA), kRowHover) << "the hover stays until a move inside";
        }
    }
}

TEST_F(SkinPopupTest, ALayeredPopupIsDrawnWholeAtEachChange) {
    ProbePopup popup(false, CSkinPopup::Surface::kLayered);
    // Opened by hand rather than through Open, so that the picture can be checked before the
    // window is shown.
    ASSERT_TRUE(popup.Create(IDD_TEST_POPUP, nullptr));
    ASSERT_NE(popup.LastDrawn(), nullptr);
    const LayeredBitmap* first = popup.LastDrawn();
    const POINT a = Middle(kRectA);
    // Compared exactly, alpha included, because this reads the drawn bitmap and not the screen.
    EXPECT_EQ(first->Pixel(a.x, a.y), kRowColours[kRowNormal]);
    popup.ShowWindow(SW_SHOWNOACTIVATE);
    HWND hwnd = popup;
    EXPECT_TRUE(WaitForShown(hwnd, POINT{10, kHeight - 10}, kBody));

    ASSERT_TRUE(MoveTo(hwnd, a));
    ASSERT_TRUE(WaitUntil([&] { return popup.Row(kButtonA) == kRowHover; }));
    // The picture is fetched again after the change instead of reusing the earlier pointer.
    ASSERT_NE(popup.LastDrawn(), nullptr);
    EXPECT_EQ(popup.LastDrawn()->Pixel(a.x, a.y), kRowColours[kRowHover]);
    EXPECT_EQ(popup.LastDrawn()->Pixel(10, kHeight - 10), kBody) << "the whole picture, not only the button";
    EXPECT_TRUE(WaitForShown(hwnd, a, kRowColours[kRowHover]));
}
