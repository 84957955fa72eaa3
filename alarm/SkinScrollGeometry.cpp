/*
 * Turns a bar's pixel size and scroll state into places along the bar, and mouse movement back
 * into positions. GetSkinScrollLayout does the shared arithmetic, and the part rectangles, the hit
 * test, the highest position and the drag all start from it, so drawing and mouse agree on where
 * the thumb stands. Nothing is stored between calls.
 */
#include "alarm/SkinScrollGeometry.h"

#include <algorithm>

namespace {

constexpr int kMinThumb = 6;

// Both ends count, so 0..99 spans 100. The sum is 64-bit because a range over most of int would
// overflow.
long long Span(const SkinScrollState& state) {
    return static_cast<long long>(state.nMax) - state.nMin + 1;
}

RECT Along(int from, int to, int thickness, bool vertical) {
    if (to < from) to = from;
    return vertical ? RECT{0, from, thickness, to} : RECT{from, 0, to, thickness};
}

}  // namespace

SkinScrollLayout GetSkinScrollLayout(const SkinScrollState& state) {
    SkinScrollLayout layout;
    int t = std::max(state.thickness, 0);
    int length = std::max(state.length, 0);
    layout.track = std::max(length - 2 * t, 0);
    // Without room for a track the arrows share the bar: length 20 with 16-pixel cells gives two
    // arrows of 10.
    layout.arrow = layout.track == 0 ? length / 2 : t;
    long long span = Span(state);
    long long range = span - static_cast<long long>(state.nPage);
    // With 0..99 and a page of 10 the range is 90: the last page starts at 90.
    layout.range = span > 0 && range > 0 ? static_cast<int>(range) : 0;
    if (layout.track >= kMinThumb) {
        long long thumb = span > 0 ? static_cast<long long>(state.nPage) * layout.track / span : layout.track;
        // A page of 10 in 100 on a 200-pixel track gives a thumb of 20; a page of 1 would give 2
        // and is raised to 6. The test above keeps the clamp's bounds in order.
        layout.thumb = static_cast<int>(std::clamp<long long>(thumb, kMinThumb, layout.track));
    }
    int free = layout.track - layout.thumb;
    if (layout.range == 0) {
        layout.offset = free / 2;
    } else {
        int pos = state.nTrackPos != -1 ? state.nTrackPos : state.nPos;
        long long relative = std::clamp<long long>(static_cast<long long>(pos) - state.nMin, 0, layout.range);
        // With 180 free pixels and range 90, position 45 lands at offset 90.
        layout.offset = static_cast<int>(free * relative / layout.range);
    }
    return layout;
}

RECT GetSkinScrollPartRect(const SkinScrollState& state, int part, bool vertical) {
    SkinScrollLayout layout = GetSkinScrollLayout(state);
    int t = state.thickness;
    int length = std::max(state.length, 0);
    int thumb = layout.range == 0 ? 0 : layout.thumb;
    int a = layout.arrow;
    int thumbStart = a + layout.offset;
    switch (part) {
        case kPartLineUp:
            return Along(0, a, t, vertical);
        case kPartPageUp:
            return Along(a, thumbStart, t, vertical);
        case kPartThumb:
            return Along(thumbStart, thumbStart + thumb, t, vertical);
        case kPartPageDown:
            return Along(thumbStart + thumb, length - a, t, vertical);
        case kPartLineDown:
            return Along(length - a, length, t, vertical);
        default:
            return RECT{0, 0, 0, 0};
    }
}

int HitTestSkinScrollPart(const SkinScrollState& state, int along) {
    SkinScrollLayout layout = GetSkinScrollLayout(state);
    int a = layout.arrow;
    if (along < 0) return kPartNone;
    if (along < a) return kPartLineUp;
    if (along < a + layout.offset) return kPartPageUp;
    if (along < a + layout.offset + layout.thumb) return kPartThumb;
    if (along < state.length - a) return kPartPageDown;
    return kPartLineDown;
}

int GetSkinScrollMaxPosition(const SkinScrollState& state) {
    return state.nMin + GetSkinScrollLayout(state).range;
}

int GetSkinScrollDragPosition(const SkinScrollState& state, int dragStartPos, int delta) {
    SkinScrollLayout layout = GetSkinScrollLayout(state);
    int free = layout.track - layout.thumb;
    // The inverse of the offset: 60 pixels with 180 free and range 90 move 30 positions. A thumb
    // without free space moves nothing.
    long long moved = free > 0 ? static_cast<long long>(delta) * layout.range / free : 0;
    long long target = static_cast<long long>(dragStartPos) + moved;
    return static_cast<int>(std::clamp<long long>(target, state.nMin, GetSkinScrollMaxPosition(state)));
}

RECT GetSkinScrollCellRect(int thickness, int part, int look, bool vertical) {
    int column = 3;
    if (part == kPartLineUp) column = 0;
    if (part == kPartLineDown) column = 1;
    if (part == kPartThumb) column = 2;
    if (!vertical) column += 4;
    return RECT{column * thickness, look * thickness, (column + 1) * thickness, (look + 1) * thickness};
}
