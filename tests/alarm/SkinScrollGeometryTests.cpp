// The skinned scroll bar's geometry as tables: part rectangles, hit tests
// and thumb drags, with the ranges that used to divide by zero or push the
// thumb out of the track.

#include <gtest/gtest.h>

#include "alarm/SkinScrollGeometry.h"

namespace {

// Checks the scroll bar's arithmetic without a window: a state goes in, and rectangles, part codes
// or positions come out and are compared with tables. Most rows use a bar 200 long and 13 thick
// with range 0..99 and page 10, so their numbers can be followed from one test to the next. The
// rectangle table fixes where the parts lie, and the hit tests and drags build on those same
// edges. A track position of -1 means that no drag is going on; another value takes the place of
// the position when the thumb is laid out.
SkinScrollState Bar(int length, int nMin, int nMax, UINT page, int pos, int trackPos = -1) {
    SkinScrollState state;
    state.thickness = 13;
    state.length = length;
    state.nMin = nMin;
    state.nMax = nMax;
    state.nPage = page;
    state.nPos = pos;
    state.nTrackPos = trackPos;
    return state;
}

struct Span {
    int from, to;
};

// Reduces a part of a vertical bar to its extent along the bar, after checking that it spans the
// full thickness. Extents are half-open: the end is the first pixel of the next part.
Span Vertical(const SkinScrollState& state, int part) {
    RECT rect = GetSkinScrollPartRect(state, part, true);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, state.thickness);
    return {static_cast<int>(rect.top), static_cast<int>(rect.bottom)};
}

struct PartsCase {
    const char* what;
    // In each row a part starts where the one before ends, and together they cover 0 to the
    // length. A part without room has from equal to to.
    SkinScrollState state;
    // up arrow, page up, thumb, page down, down arrow: (from, to) along the bar
    Span parts[5];
};

TEST(SkinScrollGeometry, PartRectangles) {
    // In the first row the thumb takes 10/100 of the track of 174, cut to 17, and leaves 157 free;
    // at position 90, the last one, it starts at 13 + 157 = 170. Page 0 gives the smallest thumb
    // of 6, and a track shorter than that has none: with length 31 the track is 5, and position 50
    // splits it at 13 + 5 * 50 / 90 = 15.
    const PartsCase cases[] = {
        {"range 0..99, page 10, at 0",
         Bar(200, 0, 99, 10, 0),
         {{0, 13}, {13, 13}, {13, 30}, {30, 187}, {187, 200}}},
        {"same at 90: right above the down arrow",
         Bar(200, 0, 99, 10, 90),
         {{0, 13}, {13, 170}, {170, 187}, {187, 187}, {187, 200}}},
        {"a drag shows the track position",
         Bar(200, 0, 99, 10, 0, 90),
         {{0, 13}, {13, 170}, {170, 187}, {187, 187}, {187, 200}}},
        {"track under 6: no thumb",
         Bar(31, 0, 99, 10, 50),
         {{0, 13}, {13, 15}, {15, 15}, {15, 18}, {18, 31}}},
        {"L = 2t: no track, arrows split the length",
         Bar(26, 0, 99, 10, 50),
         {{0, 13}, {13, 13}, {13, 13}, {13, 13}, {13, 26}}},
        {"L < 2t: arrows split the length",
         Bar(20, 0, 99, 10, 0),
         {{0, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 20}}},
        {"R 0 (page = range): no thumb",
         Bar(200, 0, 9, 10, 0),
         {{0, 13}, {13, 13}, {13, 13}, {13, 187}, {187, 200}}},
        {"inverted range: nothing to scroll",
         Bar(200, 10, 0, 5, 3),
         {{0, 13}, {13, 13}, {13, 13}, {13, 187}, {187, 200}}},
        {"page beyond the range",
         Bar(200, 0, 9, 500, 0),
         {{0, 13}, {13, 13}, {13, 13}, {13, 187}, {187, 200}}},
        {"page 0: the smallest thumb",
         Bar(200, 0, 99, 0, 0),
         {{0, 13}, {13, 13}, {13, 19}, {19, 187}, {187, 200}}},
        {"page 0 at the end",
         Bar(200, 0, 99, 0, 100),
         {{0, 13}, {13, 181}, {181, 187}, {187, 187}, {187, 200}}},
        {"a position beyond the end stays inside",
         Bar(200, 0, 99, 10, 5000),
         {{0, 13}, {13, 170}, {170, 187}, {187, 187}, {187, 200}}},
        {"a negative position stays inside",
         Bar(200, 0, 99, 10, -50),
         {{0, 13}, {13, 13}, {13, 30}, {30, 187}, {187, 200}}},
        {"range from 100: positions count from nMin",
         Bar(200, 100, 199, 10, 190),
         {{0, 13}, {13, 170}, {170, 187}, {187, 187}, {187, 200}}},
    };
    // Maps the table's columns to the part codes, so the rows do not depend on the numeric values
    // of those codes.
    const int order[] = {kPartLineUp, kPartPageUp, kPartThumb, kPartPageDown, kPartLineDown};
    for (const PartsCase& c : cases) {
        for (int i = 0; i < 5; ++i) {
            Span span = Vertical(c.state, order[i]);
            EXPECT_EQ(span.from, c.parts[i].from) << c.what << ", part " << order[i];
            EXPECT_EQ(span.to, c.parts[i].to) << c.what << ", part " << order[i];
        }
    }
}

TEST(SkinScrollGeometry, LayoutFiguresOfTheExample) {
    SkinScrollLayout layout = GetSkinScrollLayout(Bar(200, 0, 99, 10, 0));
    // The track is 200 - 2 * 13, the thumb 174 * 10 / 100 rounded down, and the range 100 - 10,
    // which is the number of steps the position can move.
    EXPECT_EQ(layout.track, 174);
    EXPECT_EQ(layout.thumb, 17);
    EXPECT_EQ(layout.range, 90);
    EXPECT_EQ(layout.arrow, 13);
}

// The same state as the second row of the part table, so 170 and 187 reappear as left and right
// while the thickness becomes the height.
TEST(SkinScrollGeometry, HorizontalBarsExchangeTheAxes) {
    RECT thumb = GetSkinScrollPartRect(Bar(200, 0, 99, 10, 90), kPartThumb, false);
    EXPECT_EQ(thumb.left, 170);
    EXPECT_EQ(thumb.right, 187);
    EXPECT_EQ(thumb.top, 0);
    EXPECT_EQ(thumb.bottom, 13);
}

TEST(SkinScrollGeometry, HitTest) {
    struct {
        const char* what;
        SkinScrollState state;
        // Distance from the start of the bar; the position across it is not part of the question.
        int along;
        int part;
    } cases[] = {
        {"before the bar", Bar(200, 0, 99, 10, 0), -1, kPartNone},
        {"up arrow", Bar(200, 0, 99, 10, 0), 0, kPartLineUp},
        {"up arrow's last pixel", Bar(200, 0, 99, 10, 0), 12, kPartLineUp},
        {"thumb at 0", Bar(200, 0, 99, 10, 0), 13, kPartThumb},
        {"thumb's last pixel", Bar(200, 0, 99, 10, 0), 29, kPartThumb},
        {"track after the thumb", Bar(200, 0, 99, 10, 0), 30, kPartPageDown},
        {"track before the thumb at 90", Bar(200, 0, 99, 10, 90), 169, kPartPageUp},
        {"thumb at 90", Bar(200, 0, 99, 10, 90), 170, kPartThumb},
        {"down arrow", Bar(200, 0, 99, 10, 90), 187, kPartLineDown},
        {"beyond the bar counts as the down arrow", Bar(200, 0, 99, 10, 90), 500, kPartLineDown},
        {"no track: lower half", Bar(20, 0, 99, 10, 0), 10, kPartLineDown},
        {"no track: upper half", Bar(20, 0, 99, 10, 0), 9, kPartLineUp},
        {"R 0: the centred thumb still hits", Bar(200, 0, 9, 10, 0), 100, kPartThumb},
        {"inverted range: the thumb fills the track", Bar(200, 10, 0, 5, 0), 13, kPartThumb},
    };
    // Rows sit on both sides of an edge: 12 is the up arrow's last pixel and 13 the thumb's first,
    // 29 the thumb's last and 30 the track's first. With nothing to scroll the hit test still
    // answers with the thumb, though the part table expects an empty thumb rectangle for the same
    // state.
    for (const auto& c : cases) {
        EXPECT_EQ(HitTestSkinScrollPart(c.state, c.along), c.part) << c.what;
    }
}

TEST(SkinScrollGeometry, DragsAreClampedAtBothEnds) {
    struct {
        const char* what;
        SkinScrollState state;
        // The position at the press, the mouse's way since then in pixels, and the position
        // expected.
        int start, delta, expected;
    } cases[] = {
        {"no move", Bar(200, 0, 99, 10, 40), 40, 0, 40},
        {"one thumb free length is the whole range", Bar(200, 0, 99, 10, 0), 0, 157, 90},
        {"half way", Bar(200, 0, 99, 10, 0), 0, 78, 44},
        {"upwards is signed", Bar(200, 0, 99, 10, 50), 50, -20, 39},
        {"past the top", Bar(200, 0, 99, 10, 10), 10, -500, 0},
        {"past the bottom", Bar(200, 0, 99, 10, 80), 80, 500, 90},
        {"range from 100, past the top", Bar(200, 100, 199, 10, 150), 150, -500, 100},
        {"range from 100, past the bottom", Bar(200, 100, 199, 10, 150), 150, 500, 190},
        {"nothing to scroll", Bar(200, 0, 9, 10, 0), 0, 50, 0},
        {"inverted range", Bar(200, 10, 0, 5, 10), 10, 50, 10},
        {"no track", Bar(20, 0, 99, 10, 5), 5, 50, 5},
    };
    for (const auto& c : cases) {
        // The way is scaled by range over free track: 78 * 90 / 157 = 44 after rounding down.
        // Upwards, -20 gives -11 because the fraction is cut towards zero, so 50 becomes 39. The
        // result is held between nMin and the last position, and a bar with no range or no track
        // gives back the start.
        EXPECT_EQ(GetSkinScrollDragPosition(c.state, c.start, c.delta), c.expected) << c.what;
    }
}

TEST(SkinScrollGeometry, SkinCells) {
    struct {
        int part, look;
        bool vertical;
        RECT cell;
    } cases[] = {
        {kPartLineUp, 0, true, {0, 0, 13, 13}},      {kPartLineDown, 1, true, {13, 13, 26, 26}},
        {kPartThumb, 2, true, {26, 26, 39, 39}},     {kPartPageUp, 0, true, {39, 0, 52, 13}},
        {kPartPageDown, 0, true, {39, 0, 52, 13}},   {kPartLineUp, 0, false, {52, 0, 65, 13}},
        {kPartLineDown, 2, false, {65, 26, 78, 39}}, {kPartThumb, 1, false, {78, 13, 91, 26}},
        {kPartPageDown, 0, false, {91, 0, 104, 13}},
    };
    for (const auto& c : cases) {
        // The column follows from part and direction, the row from the look: a horizontal down
        // arrow in look 2 is column 5, row 2, so it begins at (65, 26). Both page parts share one
        // column.
        RECT cell = GetSkinScrollCellRect(13, c.part, c.look, c.vertical);
        EXPECT_TRUE(::EqualRect(&cell, &c.cell)) << c.part << "," << c.look << "," << c.vertical;
    }
}

}  // namespace
