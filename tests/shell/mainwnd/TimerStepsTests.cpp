// The timers' arithmetic as tables: the full-screen bar's slide and place,
// the sign-in button's blink, and the manifest's Run value names.

#include <gtest/gtest.h>

#include <vector>

#include "shell/fullscreen/FullScreenMode.h"
#include "portal/signin/SignInBlink.h"
#include "shell/common/ReleaseManifest.h"

// Calls the bar, blink and name logic directly, without a window or a running timer, so one call
// stands for one tick. The slide position lives in CFullScreenMode, so the order of steps matters
// there. NextSignInBlink instead takes its count and phase as arguments, and the test feeds each
// result into the next call.
TEST(FullBarSlide, OutFromTheStartOfFullScreenInSixStepsThenBackInSix) {
    CFullScreenMode mode;
    mode.Enter();
    std::vector<int> out;
    bool inSight = true;
    // The position is recorded after the step, so the list includes -5, reached by the step that
    // returns false.
    while (inSight) {
        inSight = mode.SlideOutStep();
        out.push_back(mode.BarPos());
    }
    EXPECT_EQ(out, (std::vector<int>{45, 35, 25, 15, 5, -5}));
    EXPECT_TRUE(mode.ShouldSlideBarIn(true));

    // The step that arrives at 55 still returns true and is recorded; the next call returns false
    // and ends the loop.
    std::vector<int> in;
    while (mode.SlideInStep()) in.push_back(mode.BarPos());
    EXPECT_EQ(in, (std::vector<int>{5, 15, 25, 35, 45, 55}));
    EXPECT_FALSE(mode.SlideInStep()) << "at the limit it stays";
    EXPECT_EQ(mode.BarPos(), 55);
    EXPECT_FALSE(mode.ShouldSlideBarIn(true));
}

TEST(FullBarSlide, ASlideInStepStopsAtTheLimit) {
    CFullScreenMode mode;
    mode.Enter();
    // Half out (the mouse came back over the top edge), then in again.
    for (int i = 0; i < 3; ++i) mode.SlideOutStep();  // 25
    ASSERT_EQ(mode.BarPos(), 25);
    std::vector<int> in;
    while (mode.SlideInStep()) in.push_back(mode.BarPos());
    EXPECT_EQ(in, (std::vector<int>{35, 45, 55}));
}

TEST(FullBarSlide, PlaceOnScreen) {
    struct Case {
        int outSteps;
        int width, top;
        RECT expected;
    };
    // The bar is 193 wide and centred, rounding down: (1280 - 193) / 2 gives 543. Its bottom is
    // top plus BarPos and its height stays 55, so five steps out leave it from -50 to 5.
    const Case cases[] = {
        {0, 1280, 0, {543, 0, 736, 55}},  // fully in: the top edge meets the screen's
        {1, 1280, 0, {543, -10, 736, 45}},
        {5, 1030, 0, {418, -50, 611, 5}},
        {0, 1280, 100, {543, 100, 736, 155}},
    };
    for (const Case& c : cases) {
        CFullScreenMode mode;
        mode.Enter();
        for (int i = 0; i < c.outSteps; ++i) mode.SlideOutStep();
        const RECT rect = mode.BarRect(c.width, c.top);
        EXPECT_TRUE(::EqualRect(&rect, &c.expected))
            << c.outSteps << ": " << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

TEST(SignInBlink, TenRepaintsAHundredMillisecondsApartThenAPause) {
    // From the first tick after LayoutTabs armed the timer (phase 1).
    struct Step {
        int count;
        int phase;
        UINT rearmMs;
    };
    // rearmMs is nonzero only where the interval changes: 100 on a round's first tick, 2000 on its
    // tenth.
    const Step expected[] = {
        {1, 0, 100}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0},
        {6, 0, 0},   {7, 0, 0}, {8, 0, 0}, {9, 0, 0}, {0, 1, 2000},  // the tenth repaint, then the pause
        {1, 0, 100},                                                 // the pause is over
        {2, 0, 0},
    };
    int count = 0, phase = 1;
    int tick = 0;
    for (const Step& step : expected) {
        SCOPED_TRACE(++tick);
        const SignInBlinkTick next = NextSignInBlink(count, phase);
        EXPECT_EQ(next.count, step.count);
        EXPECT_EQ(next.phase, step.phase);
        EXPECT_EQ(next.rearmMs, step.rearmMs);
        count = next.count;
        phase = next.phase;
    }
}

TEST(RunValueName, OnlyAPlainNameIsUsable) {
    struct Case {
        const wchar_t* name;
        bool usable;
    };
    // Spaces and non-ASCII letters pass; an empty name, control characters and the backslash,
    // which separates registry key names, do not.
    const Case cases[] = {
        {L"nuskBox", true},      {L"nusk box 2", true}, {L"", false},
        {L"Run\\Other", false},  {L"a\tb", false},      {L"line\nbreak", false},
        {L"\u6e38\u620f", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUsableRunValueName(c.name), c.usable) << static_cast<int>(wcslen(c.name));
}
