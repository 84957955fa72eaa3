// The capture tool's rules without a window: zones, drags, cursors, the
// magnifier box and toolbar places, the panel's texts, the proposed name,
// the file type a name asks for, and the BMP layout.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/capture/CaptureLogic.h"

namespace {

// Left, top, right, bottom: 200 px wide and 200 px high. The four values all differ, so a result
// that mixes up two edges cannot compare equal.
const RECT kSel = {100, 200, 300, 400};

// RECT is a plain struct without a comparison of its own, so the four fields are compared one by
// one; Text below spells the actual rectangle in the failure message.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

}  // namespace

// An edge is hit at a distance below 3 px, on either side: x 102 still grabs the left edge at 100,
// while 103 is inside and 97 outside. The edge lines run on past the selection, so (99, 700) is
// still the left edge. Only top-left and bottom-right are zones of their own. At the other two
// corners both edges are in reach and the vertical one wins: (101, 398) is 1 px from the left line
// and 2 px from the bottom line, and gives left.
TEST(CaptureHitTest, ZonesFollowTheEdgeLinesWithThreePixelsReach) {
    const struct {
        POINT point;
        int zone;
        const char* what;
    } cases[] = {
        {{100, 200}, kZoneTopLeft, "top-left corner"},
        {{102, 202}, kZoneTopLeft, "2 px inside the top-left corner"},
        {{299, 399}, kZoneBottomRight, "bottom-right corner"},
        {{302, 402}, kZoneBottomRight, "2 px outside the bottom-right corner"},
        {{298, 202}, kZoneRight, "within 3 px of the top-right corner: the right edge"},
        {{101, 398}, kZoneLeft, "bottom-left corner: the left edge"},
        {{99, 700}, kZoneLeft, "near the left edge's line far below the selection"},
        {{301, 50}, kZoneRight, "near the right edge's line far above"},
        {{900, 201}, kZoneTop, "near the top edge's line far to the right"},
        {{200, 398}, kZoneBottom, "bottom edge"},
        {{103, 300}, kZoneInside, "3 px inside the left edge is inside"},
        {{200, 300}, kZoneInside, "middle"},
        {{97, 300}, kZoneOutside, "3 px left of the left edge"},
        {{50, 50}, kZoneOutside, "far outside"},
    };
    for (const auto& c : cases) EXPECT_EQ(HitTestSelection(kSel, c.point), c.zone) << c.what;
    // Against an empty selection (none drawn yet), the origin's neighbourhood grabs a corner.
    EXPECT_EQ(HitTestSelection(RECT{}, POINT{1, 1}), kZoneTopLeft);
    // Away from the lines x = 0 and y = 0 no edge is in reach, and a rectangle without area has no
    // inside.
    EXPECT_EQ(HitTestSelection(RECT{}, POINT{500, 500}), kZoneOutside);
}

// The same 20, -20 move is applied to kSel in each zone. Top-left takes both parts, 100 + 20 = 120
// and 200 - 20 = 180; a side takes only its own axis. Outside ignores kSel and spans a new
// rectangle from the start point to the current one.
TEST(CaptureDrag, EachZoneMovesItsEdgesAndTheResultIsNormalised) {
    const POINT start = {150, 250};
    const POINT now = {170, 230};  // dx 20, dy -20
    const struct {
        int zone;
        RECT selection;
        // Start point for the next mouse move. It advances to the current point when an existing
        // selection is moved or resized, because the next distance is added to a selection that
        // already holds this one; left at the old point, the distance would count twice. A new
        // selection keeps its start, which is its fixed corner.
        POINT nextStart;
    } cases[] = {
        {kZoneOutside, {150, 230, 170, 250}, start}, {kZoneInside, {120, 180, 320, 380}, now},
        {kZoneTopLeft, {120, 180, 300, 400}, now},   {kZoneBottomRight, {100, 200, 320, 380}, now},
        {kZoneLeft, {120, 200, 300, 400}, now},      {kZoneRight, {100, 200, 320, 400}, now},
        {kZoneTop, {100, 180, 300, 400}, now},       {kZoneBottom, {100, 200, 300, 380}, now},
    };
    for (const auto& c : cases) {
        const SelectionStep step = DragSelection(c.zone, kSel, start, now);
        EXPECT_TRUE(Same(step.selection, c.selection)) << "zone " << c.zone << ": " << Text(step.selection);
        EXPECT_EQ(step.start.x, c.nextStart.x) << "zone " << c.zone;
        EXPECT_EQ(step.start.y, c.nextStart.y) << "zone " << c.zone;
    }
}

TEST(CaptureDrag, DirectionOfANewSelectionDoesNotMatter) {
    const RECT expected = {10, 20, 110, 220};
    const struct {
        POINT from, to;
    } drags[] = {
        {{10, 20}, {110, 220}}, {{110, 220}, {10, 20}}, {{110, 20}, {10, 220}}, {{10, 220}, {110, 20}}};
    for (const auto& d : drags) {
        const SelectionStep step = DragSelection(kZoneOutside, RECT{}, d.from, d.to);
        EXPECT_TRUE(Same(step.selection, expected)) << Text(step.selection);
        // The frame is drawn as dragged, before normalising.
        EXPECT_EQ(step.frame.left, d.from.x);
        // For the drag from (110, 220) to (10, 20) the frame has left 110 and right 10, while the
        // selection is already in order.
        EXPECT_EQ(step.frame.right, d.to.x);
    }
}

TEST(CaptureDrag, AnEdgePulledPastTheOppositeOneSwapsThem) {
    // The left edge dragged 250 px right, past the right edge at 300.
    SelectionStep step = DragSelection(kZoneLeft, kSel, POINT{100, 300}, POINT{350, 300});
    // 100 + 250 = 350 lies past the right edge at 300, so the two change places: left 300, right
    // 350. The frame checked next keeps them crossed.
    EXPECT_TRUE(Same(step.selection, RECT{300, 200, 350, 400})) << Text(step.selection);
    EXPECT_TRUE(Same(step.frame, RECT{350, 200, 300, 400}));
    // The top edge pulled below the bottom.
    step = DragSelection(kZoneTop, kSel, POINT{200, 200}, POINT{200, 450});
    // 200 + 250 = 450 passes the bottom at 400, so the old bottom becomes the top.
    EXPECT_TRUE(Same(step.selection, RECT{100, 400, 300, 450})) << Text(step.selection);
    EXPECT_TRUE(Same(NormalizeRect(RECT{5, 6, 1, 2}), RECT{1, 2, 5, 6}));
}

// The arrow follows from the point, not from the zone passed in: every row with an arrow passes
// the inside zone. The zone matters only as outside, which gives the tool's own pointer even in
// the middle of the rectangle. Unlike the hit test, the hover tells all four corners apart: (299,
// 201) shows a diagonal here, though a press there takes the right edge alone.
TEST(CaptureCursor, HoverShowsTheZonesArrowWhileASelectionExists) {
    const struct {
        POINT point;
        int zone;
        bool pen;
        int cursor;
    } cases[] = {
        {{299, 201}, kZoneInside, false, kCursorSizeNesw},  // top-right: the diagonal the press does not use
        {{101, 399}, kZoneInside, false, kCursorSizeNesw},  // bottom-left
        {{100, 200}, kZoneInside, false, kCursorSizeNwse}, {{300, 400}, kZoneInside, false, kCursorSizeNwse},
        {{101, 300}, kZoneInside, false, kCursorSizeWe},   {{299, 300}, kZoneInside, false, kCursorSizeWe},
        {{200, 201}, kZoneInside, false, kCursorSizeNs},   {{200, 399}, kZoneInside, false, kCursorSizeNs},
        {{200, 300}, kZoneInside, false, kCursorMove},     {{20, 30}, kZoneInside, false, kCursorCapture},
        {{200, 300}, kZoneInside, true, kCursorCapture},    // the pen keeps the tool's pointer
        {{200, 300}, kZoneOutside, false, kCursorCapture},  // before the first selection
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HoverCursorId(kSel, c.point, c.zone, c.pen), c.cursor)
            << c.point.x << "," << c.point.y << " pen " << c.pen;
    }
    // The rows above compare by name and would still pass if the constant changed its number.
    EXPECT_EQ(kCursorSizeNesw, 142);
}

// The places are tried in order, and each needs strictly more room than the box takes, 240 px
// across or 90 px down. Above: top 91 gives y = 91 - 90 = 1, top 90 fails. Right: 1280 - 1039 =
// 241 is enough, 240 is not. Below: 800 - 709 = 91 is enough, 90 is not. Left: 300 - 240 = 60;
// with the left edge at 240 that fails too, and the box starts at the selection's own left edge.
TEST(CaptureInfoBox, AboveRightBelowOrLeftOfTheSelection) {
    const struct {
        RECT selection;
        POINT expected;
        const char* what;
    } cases[] = {
        {{100, 200, 300, 400}, {100, 110}, "room above"},
        {{100, 91, 300, 400}, {100, 1}, "top at 91"},
        {{100, 90, 300, 400}, {300, 90}, "top at 90: right of it"},
        {{100, 50, 1039, 400}, {1039, 50}, "right edge 241 px from the screen's"},
        {{100, 50, 1040, 400}, {100, 400}, "no room right: below"},
        {{100, 50, 1040, 709}, {100, 709}, "bottom 91 px above the screen's"},
        {{300, 50, 1040, 710}, {60, 50}, "no room below: left of it"},
        {{240, 50, 1040, 710}, {240, 50}, "left edge at 240: at its left edge"},
    };
    for (const auto& c : cases) {
        const POINT p = GetInfoBoxPos(c.selection, 1280, 800);
        EXPECT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_EQ(p.y, c.expected.y) << c.what;
    }
}

// With the inside zone the first two lines give the selection's corners, and the mouse and colour
// passed in do not appear. With the outside zone they give the mouse and the red, green and blue
// parts in that order. The size line is there both times: 15 - 10 = 5 by 60 - 20 = 40.
TEST(CaptureInfoText, SelectionCornersOrMouseAndColour) {
    CaptureInfoLines lines = FormatInfo(kZoneInside, kSel, POINT{5, 6}, RGB(1, 2, 3));
    EXPECT_EQ(lines.positionLine, CString(L"\u8d77\u59cb\u70b9\uff1a100, 200"));
    EXPECT_EQ(lines.detailLine, CString(L"\u4e2d\u6b62\u70b9\uff1a300, 400"));
    EXPECT_EQ(lines.sizeLine, CString(L"\u5f53\u524d\u88c1\u526a\u5927\u5c0f:200 x 200"));
    lines = FormatInfo(kZoneOutside, RECT{10, 20, 15, 60}, POINT{640, 7}, RGB(255, 128, 0));
    EXPECT_EQ(lines.positionLine, CString(L"\u9f20\u6807\u4f4d\u7f6e: 640, 7"));
    EXPECT_EQ(lines.detailLine, CString(L"\u5f53\u524d\u989c\u8272: 255, 128, 0"));
    EXPECT_EQ(lines.sizeLine, CString(L"\u5f53\u524d\u88c1\u526a\u5927\u5c0f:5 x 40"));
}

// Year to second are joined without padding or separators, so different times can give the same
// text: 15 January and 5 November 2015 both begin 2015115. The name is a proposal and cannot serve
// as a unique key.
TEST(CaptureFileName, FieldsWithoutLeadingZeros) {
    SYSTEMTIME t = {};
    t.wYear = 2015, t.wMonth = 1, t.wDay = 5, t.wHour = 9, t.wMinute = 3, t.wSecond = 7;
    EXPECT_EQ(DefaultCaptureFileName(t), CString(L"201515937"));
    t.wYear = 2024, t.wMonth = 12, t.wDay = 31, t.wHour = 23, t.wMinute = 59, t.wSecond = 10;
    EXPECT_EQ(DefaultCaptureFileName(t), CString(L"20241231235910"));
    // A zero field still writes one digit, so midnight ends in 000.
    t.wHour = 0, t.wMinute = 0, t.wSecond = 0;
    EXPECT_EQ(DefaultCaptureFileName(t), CString(L"20241231000"));
}

// A known extension is matched in any case, overrides the chosen type and leaves the path as
// typed. An unknown one such as .gif counts as part of the name, so the chosen extension is added
// after it. A dot in a folder name is not an extension: C:\a.b\shot still gets .bmp.
TEST(CaptureFileType, TheNamesExtensionDecidesElseTheChosenTypesIsAppended) {
    const struct {
        const wchar_t* path;
        CaptureFileType chosen;
        const wchar_t* written;
        CaptureFileType type;
    } cases[] = {
        {L"C:\\a\\shot.JPG", CaptureFileType::kBmp, L"C:\\a\\shot.JPG", CaptureFileType::kJpeg},
        {L"C:\\a\\shot.jpeg", CaptureFileType::kPng, L"C:\\a\\shot.jpeg", CaptureFileType::kJpeg},
        {L"C:\\a\\shot.png", CaptureFileType::kJpeg, L"C:\\a\\shot.png", CaptureFileType::kPng},
        {L"C:\\a\\shot.Bmp", CaptureFileType::kJpeg, L"C:\\a\\shot.Bmp", CaptureFileType::kBmp},
        {L"C:\\a\\shot", CaptureFileType::kJpeg, L"C:\\a\\shot.jpg", CaptureFileType::kJpeg},
        {L"C:\\a\\shot", CaptureFileType::kPng, L"C:\\a\\shot.png", CaptureFileType::kPng},
        {L"C:\\a\\shot.gif", CaptureFileType::kPng, L"C:\\a\\shot.gif.png", CaptureFileType::kPng},
        {L"C:\\a.b\\shot", CaptureFileType::kBmp, L"C:\\a.b\\shot.bmp", CaptureFileType::kBmp},
    };
    for (const auto& c : cases) {
        const CaptureTarget target = ResolveCaptureTarget(c.path, c.chosen);
        EXPECT_EQ(target.path, CString(c.written));
        EXPECT_EQ(static_cast<int>(target.type), static_cast<int>(c.type)) << target.path.GetString();
    }
}

// The toolbar's left is the selection's right less 135, so 300 gives 165, and never below 0: 60 -
// 135 becomes 0. Below, 764 + 10 = 774 leaves exactly the 26 px needed on an 800 px screen; a
// bottom of 765 does not, and the toolbar goes to top - 36, here 164. With no room there either it
// stands at 800 - 36 = 764. A selection reaching past the screen gets the same place as one
// covering it.
TEST(CaptureToolbar, StaysOnTheScreenBelowAboveOrInside) {
    const struct {
        RECT selection;
        POINT expected;
        const char* what;
    } cases[] = {
        {{100, 200, 300, 400}, {165, 410}, "room below: right-aligned, 10 px under"},
        {{100, 200, 300, 764}, {165, 774}, "just room below"},
        {{100, 200, 300, 765}, {165, 164}, "no room below: above"},
        {{0, 0, 1280, 800}, {1145, 764}, "whole screen: inside the bottom edge"},
        {{-50, -40, 1400, 900}, {1145, 764}, "beyond the screen: inside the screen"},
        {{0, 100, 60, 200}, {0, 210}, "narrow at the left edge: not off the left"},
    };
    for (const auto& c : cases) {
        const POINT p = ToolbarPosition(c.selection, 1280, 800);
        EXPECT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_EQ(p.y, c.expected.y) << c.what;
    }
    EXPECT_TRUE(Same(ClampToScreen(RECT{-10, 700, 50, 900}, 1280, 800), RECT{0, 700, 50, 800}));
    // A rectangle wholly off the screen becomes all zeros, not a crossed or negative one.
    EXPECT_TRUE(Same(ClampToScreen(RECT{1300, 0, 1400, 10}, 1280, 800), RECT{}));
}

TEST(CaptureBmp, OddWidthRowsArePaddedBottomUpAndTheHeadersAddUp) {
    // 3 x 2 at 24 bits: 9 bytes of pixels per row, padded to 12.
    const int width = 3, height = 2;
    // Rows end on a 4-byte boundary: 3 x 24 = 72 bits round up to 96, which is 12 bytes.
    ASSERT_EQ(BmpRowSize(width, 24), 12);
    std::vector<unsigned char> rows(24, 0);
    for (int i = 0; i < 9; ++i) rows[i] = static_cast<unsigned char>(0x10 + i);       // bottom row
    for (int i = 0; i < 9; ++i) rows[12 + i] = static_cast<unsigned char>(0x80 + i);  // top row
    const std::string file = BuildBmpFile(width, height, 24, nullptr, 0, rows.data());
    ASSERT_EQ(file.size(), 14u + 40u + 24u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    DWORD size = 0, offset = 0;
    // Copied out, because the field at offset 2 is not aligned for a DWORD read through a pointer.
    std::memcpy(&size, file.data() + 2, 4);
    std::memcpy(&offset, file.data() + 10, 4);
    EXPECT_EQ(size, file.size());
    EXPECT_EQ(offset, 54u);
    EXPECT_EQ(file.substr(6, 4), std::string(4, '\0'));
    BITMAPINFOHEADER info = {};
    std::memcpy(&info, file.data() + 14, sizeof(info));
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biWidth, 3);
    EXPECT_EQ(info.biHeight, 2);  // positive: bottom-up
    EXPECT_EQ(info.biPlanes, 1);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(info.biSizeImage, 0u);
    // The rows go into the file as passed, padding included. The caller must supply them bottom
    // row first, to match the positive height.
    EXPECT_EQ(std::memcmp(file.data() + 54, rows.data(), rows.size()), 0);

    // A colour table moves the pixels back by its size.
    RGBQUAD table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // One bit a pixel, the leftmost in the highest bit: 0xA0 is 1, 0, 1. Three bits still take a
    // 4-byte row, so two rows make 8 bytes.
    const unsigned char mono[8] = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
    const std::string monoFile = BuildBmpFile(3, 2, 1, table, 2, mono);
    std::memcpy(&offset, monoFile.data() + 10, 4);
    // 14 + 40 for the headers and 2 x 4 for the table.
    EXPECT_EQ(offset, 62u);
    EXPECT_EQ(monoFile.size(), 62u + 8u);
    // Of the three depths checked, only 16 is changed, to 24; 32 and 8 are kept.
    EXPECT_EQ(BmpBitsForDepth(16), 24);
    EXPECT_EQ(BmpBitsForDepth(32), 32);
    EXPECT_EQ(BmpBitsForDepth(8), 8);
}
