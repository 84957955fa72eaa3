#pragma once
// The skinned scroll bar's arithmetic: where the arrows, the track parts and
// the thumb stand along the bar, which part a point hits and where a thumb
// drag leads. Pure, so that an inverted range, a page beyond the range or a
// bar too short for a thumb are tested without a window.

#include <windows.h>

// Parts of a bar; each code is also the scroll request the part sends.
enum SkinScrollPart {
    kPartNone = -1,
    kPartLineUp = SB_LINEUP,      // 0: up or left arrow
    kPartLineDown = SB_LINEDOWN,  // 1: down or right arrow
    kPartPageUp = SB_PAGEUP,      // 2: track before the thumb
    kPartPageDown = SB_PAGEDOWN,  // 3: track after the thumb
    kPartThumb = SB_THUMBTRACK,   // 5
};

// What the geometry reads of a bar: its cell size t, its length L along the
// bar and its scroll state. trackPos -1: no drag shown.
struct SkinScrollState {
    int thickness = 0;
    int length = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = -1;
};

struct SkinScrollLayout {
    int track = 0;   // pixels between the arrows
    int thumb = 0;   // thumb length (hit test form: kept when nothing scrolls)
    int range = 0;   // scrollable positions beyond the first; 0: nothing to scroll
    int arrow = 0;   // length of each arrow
    int offset = 0;  // thumb start within the track
};

// The track and thumb lengths, the scrollable range and the thumb offset.
// An inverted range (nMax < nMin) or a page that covers the whole range
// means nothing to scroll; the thumb always lies inside the track.
SkinScrollLayout GetSkinScrollLayout(const SkinScrollState& state);

// A part's rectangle on a vertical bar (x and y exchanged on a horizontal
// one). With nothing to scroll the thumb is empty.
RECT GetSkinScrollPartRect(const SkinScrollState& state, int part, bool vertical);

// The part under a coordinate along the bar.
int HitTestSkinScrollPart(const SkinScrollState& state, int along);

// The position a thumb drag that began at `dragStartPos` reaches after
// moving `delta` pixels along the bar, clamped to the scrollable range.
int GetSkinScrollDragPosition(const SkinScrollState& state, int dragStartPos, int delta);

// The highest position the bar scrolls to: nMin when nothing scrolls.
int GetSkinScrollMaxPosition(const SkinScrollState& state);

// The skin cell of a part in a look (0 normal, 1 hover, 2 pressed): columns
// up, down, thumb, track, then the same four for a horizontal bar.
RECT GetSkinScrollCellRect(int thickness, int part, int look, bool vertical);
