/*
 * Does the arithmetic of the capture tool: which part of the selection a point grabs, how a drag
 * changes it, where the information box and toolbar go, and how file names and BMP bytes are
 * formed. A drag takes HitTestSelection's zone into DragSelection, whose returned start point
 * feeds the next step. The functions keep no state, so the caller carries frame, zone and start
 * point between calls.
 */
#include "shell/capture/CaptureLogic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Within this many pixels of an edge's line, a point grabs the edge.
constexpr int kEdgeReach = 3;

// Strictly less: with a reach of 3, a distance of 2 counts and 3 does not.
bool Near(LONG a, LONG b) {
    return std::abs(a - b) < kEdgeReach;
}

bool Inside(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// "起始点：%d, %d", "中止点：%d, %d", "鼠标位置: %d, %d", "当前颜色: %d, %d, %d", "当前裁剪大小:%d x %d"
const wchar_t kStartPointFormat[] = L"\u8d77\u59cb\u70b9\uff1a%d, %d";
const wchar_t kEndPointFormat[] = L"\u4e2d\u6b62\u70b9\uff1a%d, %d";
const wchar_t kMouseFormat[] = L"\u9f20\u6807\u4f4d\u7f6e: %d, %d";
const wchar_t kColourFormat[] = L"\u5f53\u524d\u989c\u8272: %d, %d, %d";
const wchar_t kSizeFormat[] = L"\u5f53\u524d\u88c1\u526a\u5927\u5c0f:%d x %d";

// Indexed by the CaptureFileType value, so the order must follow that enum.
const wchar_t* const kTypeExtensions[] = {L".jpg", L".bmp", L".png"};

// Copies the value's bytes as they lie in memory; BMP fields are little-endian, as Windows stores
// them.
template <typename T>
void Append(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

}  // namespace

// Corners come first because a corner point is also near two edges; the inside comes after the
// edges, or it would swallow the inner part of their reach. Edge tests look at one coordinate
// only, so they match along the whole line.
int HitTestSelection(const RECT& s, POINT p) {
    if (Near(p.x, s.left) && Near(p.y, s.top)) return kZoneTopLeft;
    if (Near(p.x, s.right) && Near(p.y, s.bottom)) return kZoneBottomRight;
    if (Near(p.x, s.right)) return kZoneRight;
    if (Near(p.x, s.left)) return kZoneLeft;
    if (Near(p.y, s.top)) return kZoneTop;
    if (Near(p.y, s.bottom)) return kZoneBottom;
    if (Inside(s, p)) return kZoneInside;
    return kZoneOutside;
}

RECT NormalizeRect(const RECT& r) {
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

// Returns the raw frame, its normalized form and the start for the next step. When moving or
// resizing, the next start is the current point, so each step adds only the latest movement: with
// the frame passed back in and left at 100, dragging from x 100 to 103 and then 105 gives 103,
// then 105. The raw frame may have left greater than right once a drag crosses the opposite edge.
SelectionStep DragSelection(int zone, const RECT& s, POINT start, POINT current) {
    const LONG dx = current.x - start.x;
    const LONG dy = current.y - start.y;
    RECT frame = s;
    POINT next = current;
    switch (zone) {
        case kZoneOutside:
            frame = RECT{start.x, start.y, current.x, current.y};
            // A new selection is always spanned from the press point.
            next = start;
            break;
        case kZoneInside:
            frame = RECT{s.left + dx, s.top + dy, s.right + dx, s.bottom + dy};
            break;
        case kZoneTopLeft:
            frame.left += dx;
            frame.top += dy;
            break;
        case kZoneBottomRight:
            frame.right += dx;
            frame.bottom += dy;
            break;
        case kZoneLeft:
            frame.left += dx;
            break;
        case kZoneRight:
            frame.right += dx;
            break;
        case kZoneTop:
            frame.top += dy;
            break;
        case kZoneBottom:
            frame.bottom += dy;
            break;
        default:
            next = start;
            break;
    }
    return SelectionStep{frame, NormalizeRect(frame), next};
}

int HoverCursorId(const RECT& s, POINT p, int zone, bool penOn) {
    if (zone < kZoneInside || penOn) return kCursorCapture;
    const bool nearLeft = Near(p.x, s.left), nearRight = Near(p.x, s.right);
    const bool nearTop = Near(p.y, s.top), nearBottom = Near(p.y, s.bottom);
    if ((nearLeft && nearTop) || (nearRight && nearBottom)) return kCursorSizeNwse;
    if ((nearRight && nearTop) || (nearLeft && nearBottom)) return kCursorSizeNesw;
    if (nearLeft || nearRight) return kCursorSizeWe;
    if (nearTop || nearBottom) return kCursorSizeNs;
    if (Inside(s, p)) return kCursorMove;
    return kCursorCapture;
}

// Tries above, right, below, then left of the selection. If the left lacks room as well, the box
// starts at the selection's own top left corner and overlaps it.
POINT GetInfoBoxPos(const RECT& s, int screenWidth, int screenHeight) {
    const int boxWidth = kMagnifierSize + kInfoPanelWidth;
    // The box's width less its 10-pixel overlap with the selection's corner.
    const int sideRoom = boxWidth - 10;
    if (s.top > kInfoBoxHeight) return POINT{s.left, s.top - kInfoBoxHeight};
    if (s.right < screenWidth - sideRoom) return POINT{s.right, s.top};
    if (s.bottom < screenHeight - kInfoBoxHeight) return POINT{s.left, s.bottom};
    return POINT{s.left > sideRoom ? s.left - sideRoom : s.left, s.top};
}

CaptureInfoLines FormatInfo(int zone, const RECT& s, POINT p, COLORREF colour) {
    CaptureInfoLines lines;
    if (zone >= kZoneInside) {
        lines.positionLine.Format(kStartPointFormat, static_cast<int>(s.left), static_cast<int>(s.top));
        lines.detailLine.Format(kEndPointFormat, static_cast<int>(s.right), static_cast<int>(s.bottom));
    } else {
        lines.positionLine.Format(kMouseFormat, static_cast<int>(p.x), static_cast<int>(p.y));
        lines.detailLine.Format(kColourFormat, GetRValue(colour), GetGValue(colour), GetBValue(colour));
    }
    lines.sizeLine.Format(kSizeFormat, static_cast<int>(s.right - s.left),
                          static_cast<int>(s.bottom - s.top));
    return lines;
}

CString DefaultCaptureFileName(const SYSTEMTIME& t) {
    CString name;
    name.Format(L"%d%d%d%d%d%d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return name;
}

// A known typed extension wins over the chosen type: a.JPEG with PNG chosen keeps its name and is
// written as JPEG. Otherwise the chosen extension is appended, so a.txt becomes a.txt.png.
CaptureTarget ResolveCaptureTarget(const CString& path, CaptureFileType chosen) {
    const wchar_t* text = path.GetString();
    const wchar_t* dot = std::wcsrchr(text, L'.');
    const wchar_t* slash = std::wcsrchr(text, L'\\');
    // A dot before the last backslash belongs to a folder: C:\v1.2\shot has no extension.
    if (dot && (!slash || dot > slash)) {
        const struct {
            const wchar_t* extension;
            CaptureFileType type;
        } known[] = {{L".jpg", CaptureFileType::kJpeg},
                     {L".jpeg", CaptureFileType::kJpeg},
                     {L".png", CaptureFileType::kPng},
                     {L".bmp", CaptureFileType::kBmp}};
        for (const auto& entry : known) {
            if (::lstrcmpiW(dot, entry.extension) == 0) return CaptureTarget{path, entry.type};
        }
    }
    return CaptureTarget{path + kTypeExtensions[static_cast<int>(chosen)], chosen};
}

// Prefers a place below the selection, then above it, then inside its bottom edge. For a toolbar
// 30 high on a screen 768 high, a bottom at 700 gives y 710, as the toolbar's end at 740 still
// fits.
POINT ToolbarPosition(const RECT& s, int screenWidth, int screenHeight) {
    constexpr int gap = 10;
    LONG y;
    if (s.bottom + gap + kToolbarHeight <= screenHeight) {
        y = s.bottom + gap;
    } else if (s.top - gap - kToolbarHeight >= 0) {
        y = s.top - gap - kToolbarHeight;
    } else {
        y = std::min<LONG>(s.bottom, screenHeight) - gap - kToolbarHeight;
    }
    const LONG x = std::max<LONG>(0, std::min<LONG>(s.right - kToolbarWidth, screenWidth - kToolbarWidth));
    y = std::max<LONG>(0, std::min<LONG>(y, screenHeight - kToolbarHeight));
    return POINT{x, y};
}

// Cuts off what lies beyond the screen: left -20 and right 50 become 0 and 50. If nothing remains,
// the result is all zeros, not an inverted rectangle.
RECT ClampToScreen(const RECT& s, int screenWidth, int screenHeight) {
    RECT r = {std::max<LONG>(s.left, 0), std::max<LONG>(s.top, 0), std::min<LONG>(s.right, screenWidth),
              std::min<LONG>(s.bottom, screenHeight)};
    if (r.right <= r.left || r.bottom <= r.top) return RECT{};
    return r;
}

// Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes and take 16.
int BmpRowSize(int width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

// Rounds the depth up to the next one listed: 16 becomes 24, and anything above 24 becomes 32.
int BmpBitsForDepth(int displayBits) {
    for (int bits : {1, 4, 8, 24}) {
        if (displayBits <= bits) return bits;
    }
    return 32;
}

// The pixel data starts after 14 + 40 header bytes and the colour table: at 54 without a table, at
// 1078 with 256 colours. The pixels must hold height rows of BmpRowSize bytes each, bottom row
// first.
std::string BuildBmpFile(int width, int height, int bitsPerPixel, const RGBQUAD* colours, int colourCount,
                         const void* pixels) {
    const DWORD tableSize = static_cast<DWORD>(colourCount) * sizeof(RGBQUAD);
    const DWORD pixelSize = static_cast<DWORD>(BmpRowSize(width, bitsPerPixel)) * static_cast<DWORD>(height);
    const DWORD headersSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    std::string out;
    out.reserve(headersSize + tableSize + pixelSize);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;  // "BM"
    file.bfSize = headersSize + tableSize + pixelSize;
    file.bfOffBits = headersSize + tableSize;
    // Field by field: the packed header is 14 bytes, its struct may not be.
    Append(out, file.bfType);
    Append(out, file.bfSize);
    Append(out, file.bfReserved1);
    Append(out, file.bfReserved2);
    Append(out, file.bfOffBits);
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.biCompression = BI_RGB;
    Append(out, info);
    if (tableSize) out.append(reinterpret_cast<const char*>(colours), tableSize);
    if (pixelSize) out.append(static_cast<const char*>(pixels), pixelSize);
    return out;
}
