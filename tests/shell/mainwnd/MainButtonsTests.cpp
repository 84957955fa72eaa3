// The main window's painted buttons as transitions: hover, press, move off
// and back, release inside and outside, hidden buttons, and the promotion
// buttons' own rules.

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/mainwnd/MainButtons.h"
#include "shell/tabs/TabStrip.h"

namespace {

// The skin's title buttons (feedback 66 wide, the others 30), the toolbar
// without a player tab (activation and refresh only) and the promotion
// buttons of the game centre.
CMainButtons LaidOutButtons() {
    CMainButtons buttons;
    buttons.SetTitleRects(LayoutTitleButtonRects(1030, 720, 66, 30, 30, 30, 30));
    buttons.SetToolbarRects(LayoutToolbarRects(1030, true, false, false));
    buttons.SetPromoRects(LayoutPromoRects(true, true, true));
    return buttons;
}

constexpr POINT kOnClose = {1009, 14};
constexpr POINT kOnMin = {947, 14};
constexpr POINT kOnRefresh = {200, 69};
constexpr POINT kOnHiddenPay = {280, 69};  // where pay stands in player mode
constexpr POINT kOnMarlo = {540, 68};
constexpr POINT kOnKimbo = {680, 68};
constexpr POINT kNowhere = {600, 300};
constexpr POINT kInTabStrip = {150, 35};

enum class Ev { kMove, kPress, kRelease, kLeave };

// One user step and what it leaves: the watched button's state, the hover
// id, and the button that acts (kNone: none).
struct Step {
    Ev ev;
    POINT point;
    MainButton watch;
    int state;
    int hoverId;
    MainButton action;
};

// Moves as the window does: a move that hits no button clears the hover,
// except over the tab strip (one tab), where only the tabs' close boxes follow it.
ButtonChange Do(CMainButtons& buttons, Ev ev, POINT point) {
    switch (ev) {
        case Ev::kMove: {
            CTabStrip strip;
            strip.SetStripRight(ComputeTabStripLayout(1, 1030, kFirstTabWidth).stripRight);
            ButtonChange change = buttons.MouseMove(point);
            if (!change.hit && !strip.Contains(point)) change = buttons.ClearHover();
            buttons.StartTracking();
            return change;
        }
        case Ev::kPress:
            return buttons.Press(point);
        case Ev::kRelease:
            return buttons.Release(point);
        case Ev::kLeave:
            return buttons.MouseLeave();
    }
    return {};
}

void RunSteps(const char* name, const std::vector<Step>& steps) {
    CMainButtons buttons = LaidOutButtons();
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        ButtonChange change = Do(buttons, step.ev, step.point);
        EXPECT_EQ(buttons.State(step.watch), step.state) << name << ", step " << i;
        EXPECT_EQ(buttons.HoverId(), step.hoverId) << name << ", step " << i;
        EXPECT_EQ(change.action, step.action) << name << ", step " << i;
    }
}

constexpr MainButton kNoAction = MainButton::kNone;

}  // namespace

TEST(MainButtons, TitleAndToolbarButtonsActOnlyOnReleaseAfterAPressOnThem) {
    using B = MainButton;
    RunSteps("click", {
                          {Ev::kMove, kOnClose, B::kClose, 1, kButtonClose, kNoAction},
                          {Ev::kPress, kOnClose, B::kClose, 2, kButtonClose, kNoAction},
                          {Ev::kRelease, kOnClose, B::kClose, 0, kButtonClose, B::kClose},
                      });
    RunSteps("move off while pressed, release outside",
             {
                 {Ev::kMove, kOnRefresh, B::kRefresh, 1, kButtonRefresh, kNoAction},
                 {Ev::kPress, kOnRefresh, B::kRefresh, 2, kButtonRefresh, kNoAction},
                 {Ev::kMove, kNowhere, B::kRefresh, 0, kButtonNone, kNoAction},
                 {Ev::kRelease, kNowhere, B::kRefresh, 0, kButtonNone, kNoAction},
             });
    RunSteps("move off and back, then release",
             {
                 {Ev::kMove, kOnClose, B::kClose, 1, kButtonClose, kNoAction},
                 {Ev::kPress, kOnClose, B::kClose, 2, kButtonClose, kNoAction},
                 {Ev::kMove, kNowhere, B::kClose, 0, kButtonNone, kNoAction},
                 {Ev::kMove, kOnClose, B::kClose, 1, kButtonClose, kNoAction},
                 {Ev::kRelease, kOnClose, B::kClose, 1, kButtonClose, kNoAction},
             });
    RunSteps("press without hover first", {
                                              {Ev::kPress, kOnMin, B::kMin, 0, kButtonNone, kNoAction},
                                              {Ev::kRelease, kOnMin, B::kMin, 0, kButtonNone, kNoAction},
                                          });
    RunSteps("pressed here, released on another button",
             {
                 {Ev::kMove, kOnMin, B::kMin, 1, kButtonMin, kNoAction},
                 {Ev::kPress, kOnMin, B::kMin, 2, kButtonMin, kNoAction},
                 {Ev::kRelease, kOnClose, B::kMin, 2, kButtonMin, kNoAction},
             });
    RunSteps("from one button straight to the next",
             {
                 {Ev::kMove, kOnClose, B::kClose, 1, kButtonClose, kNoAction},
                 {Ev::kMove, kOnMin, B::kClose, 0, kButtonMin, kNoAction},
                 {Ev::kMove, kOnMin, B::kMin, 1, kButtonMin, kNoAction},
             });
    RunSteps("through the tab strip", {
                                          {Ev::kMove, kOnRefresh, B::kRefresh, 1, kButtonRefresh, kNoAction},
                                          {Ev::kMove, kInTabStrip, B::kRefresh, 1, kButtonRefresh, kNoAction},
                                          {Ev::kMove, kNowhere, B::kRefresh, 0, kButtonNone, kNoAction},
                                      });
    RunSteps("leaving the window", {
                                       {Ev::kMove, kOnRefresh, B::kRefresh, 1, kButtonRefresh, kNoAction},
                                       {Ev::kLeave, kNowhere, B::kRefresh, 0, kButtonNone, kNoAction},
                                   });
}

TEST(MainButtons, HiddenButtonsAreNeitherHitNorPressed) {
    CMainButtons buttons = LaidOutButtons();
    EXPECT_EQ(buttons.HitTest(kOnHiddenPay), MainButton::kNone);
    EXPECT_FALSE(buttons.MouseMove(kOnHiddenPay).hit);
    EXPECT_FALSE(buttons.Press(kOnHiddenPay).hit);
    EXPECT_EQ(buttons.State(MainButton::kPay), 0);
    // In player mode the same spot is the pay button.
    buttons.SetToolbarRects(LayoutToolbarRects(1030, false, false, false));
    EXPECT_EQ(buttons.HitTest(kOnHiddenPay), MainButton::kPay);
    // Hiding the promotion takes its buttons away.
    EXPECT_EQ(buttons.HitTest(kOnMarlo), MainButton::kMarlo);
    buttons.HidePromo();
    EXPECT_EQ(buttons.HitTest(kOnMarlo), MainButton::kNone);
}

TEST(MainButtons, PromotionButtonsHaveNoHoverIdAndSwitchEachOtherOff) {
    using B = MainButton;
    RunSteps("Marlo, Kimbo, Marlo", {
                                        {Ev::kMove, kOnMarlo, B::kMarlo, 1, kButtonNone, kNoAction},
                                        {Ev::kMove, kOnKimbo, B::kMarlo, 0, kButtonNone, kNoAction},
                                        {Ev::kMove, kOnKimbo, B::kKimbo, 1, kButtonNone, kNoAction},
                                        {Ev::kMove, kOnMarlo, B::kKimbo, 0, kButtonNone, kNoAction},
                                    });
    RunSteps("click on Marlo", {
                                   {Ev::kMove, kOnMarlo, B::kMarlo, 1, kButtonNone, kNoAction},
                                   {Ev::kPress, kOnMarlo, B::kMarlo, 2, kButtonNone, kNoAction},
                                   {Ev::kRelease, kOnMarlo, B::kMarlo, 0, kButtonNone, B::kMarlo},
                               });
    // The promotion buttons leave the title buttons' hover alone.
    RunSteps("title hover kept over Marlo", {
                                                {Ev::kMove, kOnMin, B::kMin, 1, kButtonMin, kNoAction},
                                                {Ev::kMove, kOnMarlo, B::kMin, 1, kButtonMin, kNoAction},
                                                {Ev::kMove, kNowhere, B::kMin, 0, kButtonNone, kNoAction},
                                            });
    RunSteps("off the window", {
                                   {Ev::kMove, kOnKimbo, B::kKimbo, 1, kButtonNone, kNoAction},
                                   {Ev::kLeave, kNowhere, B::kKimbo, 0, kButtonNone, kNoAction},
                               });
}

TEST(MainButtons, TransitionsNameWhatToRepaint) {
    CMainButtons buttons = LaidOutButtons();
    auto has = [](const ButtonChange& change, const RECT& rect) {
        return std::any_of(change.repaint.begin(), change.repaint.end(),
                           [&](const RECT& r) { return ::EqualRect(&r, &rect) != FALSE; });
    };
    const RECT close = buttons.Rect(MainButton::kClose);
    const RECT min = buttons.Rect(MainButton::kMin);
    // A new hover repaints the button it lit.
    ButtonChange hover = buttons.MouseMove(kOnClose);
    ASSERT_EQ(hover.repaint.size(), 1u);
    EXPECT_TRUE(has(hover, close));
    // Moving within the hovered button repaints nothing.
    EXPECT_TRUE(buttons.MouseMove(POINT{kOnClose.x + 2, kOnClose.y}).repaint.empty());
    // To the next button: the one lit and the one that went dark.
    ButtonChange next = buttons.MouseMove(kOnMin);
    ASSERT_EQ(next.repaint.size(), 2u);
    EXPECT_TRUE(has(next, close));
    EXPECT_TRUE(has(next, min));
    // A press and a release repaint only their button.
    ButtonChange press = buttons.Press(kOnMin);
    ASSERT_EQ(press.repaint.size(), 1u);
    EXPECT_TRUE(has(press, min));
    ButtonChange release = buttons.Release(kOnMin);
    ASSERT_EQ(release.repaint.size(), 1u);
    EXPECT_EQ(release.action, MainButton::kMin);
    // Over no button nothing changes until the window clears the hover.
    buttons.MouseMove(kOnRefresh);
    ButtonChange off = buttons.MouseMove(kNowhere);
    EXPECT_FALSE(off.hit);
    EXPECT_TRUE(off.repaint.empty());
    EXPECT_EQ(buttons.State(MainButton::kRefresh), 1);
    EXPECT_TRUE(has(buttons.ClearHover(), buttons.Rect(MainButton::kRefresh)));
    // The promotion pair repaints the one lit and the one switched off.
    buttons.MouseMove(kOnKimbo);
    ButtonChange marlo = buttons.MouseMove(kOnMarlo);
    ASSERT_EQ(marlo.repaint.size(), 2u);
    EXPECT_TRUE(has(marlo, buttons.Rect(MainButton::kMarlo)));
    EXPECT_TRUE(has(marlo, buttons.Rect(MainButton::kKimbo)));
    // The promotion area picture is drawn from its second row and never hit.
    EXPECT_EQ(buttons.PromoAreaRow(), 1);
    const RECT area = buttons.PromoAreaRect();
    EXPECT_EQ(buttons.HitTest(POINT{area.left + 5, area.top + 5}), MainButton::kNone);
}

TEST(MainButtons, LeaveTrackingIsArmedOnceAndEndedByTheLeave) {
    CMainButtons buttons = LaidOutButtons();
    // A leave without tracking changes nothing.
    buttons.MouseMove(kOnRefresh);
    EXPECT_TRUE(buttons.MouseLeave().repaint.empty());
    EXPECT_EQ(buttons.State(MainButton::kRefresh), 1);
    EXPECT_TRUE(buttons.StartTracking());
    EXPECT_FALSE(buttons.StartTracking());
    EXPECT_TRUE(buttons.TrackingMouse());
    EXPECT_FALSE(buttons.MouseLeave().repaint.empty());
    EXPECT_FALSE(buttons.TrackingMouse());
    EXPECT_EQ(buttons.State(MainButton::kRefresh), 0);
}

TEST(MainButtons, EveryButtonHasItsHoverId) {
    const struct {
        MainButton button;
        int id;
    } cases[] = {
        {MainButton::kMin, 2},       {MainButton::kMax, 3},       {MainButton::kClose, 4},
        {MainButton::kOption, 5},    {MainButton::kBoss, 6},      {MainButton::kRepair, 7},
        {MainButton::kRefresh, 8},   {MainButton::kService, 9},   {MainButton::kMute, 10},
        {MainButton::kShortcut, 11}, {MainButton::kActivate, 12}, {MainButton::kFullScreen, 13},
        {MainButton::kPay, 14},      {MainButton::kNewbie, 15},   {MainButton::kSignIn, 16},
        {MainButton::kCapture, 20},  {MainButton::kAlarm, 21},    {MainButton::kFeedback, 22},
        {MainButton::kMarlo, 0},     {MainButton::kKimbo, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(HoverIdOf(c.button), c.id) << static_cast<int>(c.button);
}
