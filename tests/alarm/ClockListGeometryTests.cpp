// The reminder list's own scroll bar and row icons as arithmetic.

#include <gtest/gtest.h>

#include "alarm/ClockListGeometry.h"

namespace {

struct ThumbCase {
    const char* what;
    // rangeMax is the index of the last row, so 10 rows give 9; page is the number of visible
    // rows.
    int height, rangeMax;
    UINT page;
    int position;
    bool shown;
    bool usable;
    int top, length;
};

TEST(ClockBarThumb, Table) {
    // The expected values fit length = (page - 1) * height / rangeMax - 1 and top = position *
    // height / rangeMax + 1. For 10 rows with 5 visible that is 4 * 288 / 9 - 1 = 127, and at
    // position 5 it is 5 * 288 / 9 + 1 = 161. A one-row page would come out below zero and gets
    // the 15-pixel floor, and a top that would push the thumb out of the bar is capped.
    const ThumbCase cases[] = {
        {"10 rows, 5 visible, at the top", 288, 9, 5, 0, true, true, 1, 127},
        {"same, scrolled to the end", 288, 9, 5, 5, true, true, 161, 127},
        {"6 rows, 5 visible, one row down", 288, 5, 5, 1, true, true, 58, 229},
        {"long list: 15-pixel floor", 288, 999, 5, 0, true, true, 1, 15},
        {"long list at its end: bottom cap", 288, 999, 5, 995, true, true, 288 - 15 - 1, 15},
        {"a one-row page stays sane", 288, 9, 1, 0, true, true, 1, 15},
        {"a one-row page at the end", 288, 9, 1, 9, true, true, 272, 15},
        {"range 0: nothing to draw", 288, 0, 5, 0, true, false, 0, 0},
        {"page 0: nothing to draw", 288, 9, 0, 0, true, false, 0, 0},
        {"bar not shown", 288, 9, 5, 0, false, false, 0, 0},
        {"page larger than the range: thumb fits the bar", 288, 2, 50, 0, true, true, 0, 288},
    };
    for (const ThumbCase& c : cases) {
        ClockBarThumb thumb = GetClockBarThumb(c.height, c.rangeMax, c.page, c.position, c.shown);
        EXPECT_EQ(thumb.usable, c.usable) << c.what;
        // Rows without a usable thumb carry zeros for top and length that are not compared.
        if (!c.usable) continue;
        EXPECT_EQ(thumb.top, c.top) << c.what;
        EXPECT_EQ(thumb.length, c.length) << c.what;
        EXPECT_GE(thumb.top, 0) << c.what;
        EXPECT_LE(thumb.Bottom(), c.height) << c.what;
    }
}

TEST(ClockBarThumb, NeverLeavesTheBarForAnyPosition) {
    for (int rangeMax : {1, 5, 9, 50, 1000}) {
        for (UINT page : {1u, 2u, 5u, 20u}) {
            // Positions run up to rangeMax, past the last one a full page allows: with range 9 and
            // page 5 that is 5, yet 6 to 9 must keep the thumb inside too.
            for (int position = 0; position <= rangeMax; ++position) {
                ClockBarThumb thumb = GetClockBarThumb(288, rangeMax, page, position, true);
                ASSERT_TRUE(thumb.usable);
                EXPECT_GE(thumb.length, 15);
                EXPECT_GE(thumb.top, 0) << rangeMax << " " << page << " " << position;
                EXPECT_LE(thumb.Bottom(), 288) << rangeMax << " " << page << " " << position;
            }
        }
    }
}

TEST(ClockBarRelease, TrackBelowAndAboveScrollOneRowAGrabbedThumbNever) {
    ClockBarThumb thumb = GetClockBarThumb(288, 9, 5, 2, true);  // top 65, bottom 192
    // Bottom() is the first pixel below the thumb, so 192 already scrolls down, while 64, one
    // above the top, scrolls up. Both -3 and 288 lie outside the bar and do nothing.
    struct {
        int y;
        bool grabbed;
        ClockBarRelease expected;
    } cases[] = {
        {250, false, ClockBarRelease::kLineDown}, {thumb.Bottom(), false, ClockBarRelease::kLineDown},
        {10, false, ClockBarRelease::kLineUp},    {thumb.top - 1, false, ClockBarRelease::kLineUp},
        {100, false, ClockBarRelease::kNothing},  {250, true, ClockBarRelease::kNothing},
        {-3, false, ClockBarRelease::kNothing},   {288, false, ClockBarRelease::kNothing},
    };
    for (const auto& c : cases) EXPECT_EQ(GetClockBarRelease(thumb, 288, c.y, c.grabbed), c.expected) << c.y;
    // With a default thumb even y 250, which scrolls down in the table, does nothing.
    EXPECT_EQ(GetClockBarRelease(ClockBarThumb{}, 288, 250, false), ClockBarRelease::kNothing);
}

TEST(ClockBarDrag, TargetFollowsThePointerAndSurvivesAFullThumb) {
    // 10 rows, thumb 127: the travel of 161 pixels covers the range of 9.
    EXPECT_EQ(GetClockBarDragTarget(1 + 10, 10, 288, 127, 9), 0);
    // The grab offset and the one-pixel top margin come off the pointer first: 172 - 10 - 1 = 161,
    // the whole travel, gives 9.
    EXPECT_EQ(GetClockBarDragTarget(162 + 10, 10, 288, 127, 9), 9);
    // Integer division rounds down: 801 / 161 gives row 4, although the exact value is nearly 5.
    EXPECT_EQ(GetClockBarDragTarget(90, 0, 288, 127, 9), 89 * 9 / 161);
    EXPECT_EQ(GetClockBarDragTarget(90, 0, 288, 288, 9), 0) << "no travel, no division by zero";
}

TEST(ClockRowIcons, SeventeenPixelSquaresInTheThirdColumn) {
    // The arguments are the column's left edge and the row's top: edit starts at 230 + 5 and 52 +
    // 20, and remove follows after a 12-pixel gap, 235 + 17 + 12 = 264.
    ClockRowIcons icons = GetClockRowIcons(230, 52);
    EXPECT_EQ(icons.edit.left, 235);
    EXPECT_EQ(icons.edit.top, 72);
    EXPECT_EQ(icons.edit.right - icons.edit.left, 17);
    EXPECT_EQ(icons.edit.bottom - icons.edit.top, 17);
    EXPECT_EQ(icons.remove.left, 264);
    EXPECT_EQ(icons.remove.right - icons.remove.left, 17);
    EXPECT_EQ(icons.remove.top, icons.edit.top);
}

TEST(ClockRowColour, SelectionWinsOverHover) {
    EXPECT_EQ(GetClockRowColour(false, false), RGB(250, 250, 250));
    EXPECT_EQ(GetClockRowColour(false, true), RGB(203, 234, 243));
    EXPECT_EQ(GetClockRowColour(true, false), RGB(240, 240, 240));
    // Only this case tells the precedence; the other three would pass with hover winning.
    EXPECT_EQ(GetClockRowColour(true, true), RGB(240, 240, 240));
}

}  // namespace
