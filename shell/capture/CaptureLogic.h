#pragma once
// The screen-capture tool's rules as plain values: which part of the
// selection a point grabs, how a drag changes the selection, which cursor
// shows, where the magnifier box and the toolbar stand, the panel's texts,
// the proposed file name, the file type a name asks for, and the BMP file
// layout. CCatchScreen and the output code call these; tests call them
// with tables.

#include <windows.h>

#include <string>

#include "framework/CString.h"

// What a press on the capture window grabs.
enum CaptureZone {
    kZoneOutside = 0,  // a drag draws a new selection
    kZoneInside = 1,   // a drag moves it
    kZoneTopLeft = 2,
    kZoneBottomRight = 3,
    kZoneLeft = 4,
    kZoneRight = 5,
    kZoneTop = 6,
    kZoneBottom = 7,
};

// The capture tool's cursors (resources).
enum CaptureCursor {
    kCursorCapture = 140,   // the tool's own pointer
    kCursorMove = 141,      // four-way arrow
    kCursorSizeNesw = 142,  // top-right to bottom-left diagonal
    kCursorSizeNwse = 143,  // top-left to bottom-right diagonal
    kCursorSizeWe = 144,    // horizontal double arrow
    kCursorSizeNs = 145,    // vertical double arrow
};

// The magnifier box: the 90 x 90 enlarged square and the 160 x 90 panel beside it.
constexpr int kMagnifierSize = 90;
constexpr int kInfoPanelWidth = 160;
constexpr int kInfoBoxHeight = 90;
// The toolbar under the selection.
constexpr int kToolbarWidth = 135;
constexpr int kToolbarHeight = 26;

// The zone a press at `point` grabs on `selection`. An edge is grabbed
// within 3 pixels of its line, however far along it; only the top-left and
// bottom-right corners have corner zones.
int HitTestSelection(const RECT& selection, POINT point);

// Left and top the smaller, right and bottom the larger coordinates.
RECT NormalizeRect(const RECT& rect);

// One step of a drag that started at `start` with the zone `zone`.
struct SelectionStep {
    RECT frame;      // the new rectangle as dragged (drawn before normalising)
    RECT selection;  // the same, normalised: the new selection
    POINT start;     // the drag's reference point for the next step
};
SelectionStep DragSelection(int zone, const RECT& selection, POINT start, POINT current);

// The cursor resource to show over `point`: the zone's arrows while a
// selection exists (zone at least 1) and the pen is off, else the tool's own.
int HoverCursorId(const RECT& selection, POINT point, int zone, bool penOn);

// Top-left of the 250 x 90 magnifier box for the selection on a
// screenWidth x screenHeight screen: above, right of, below or left of it.
POINT GetInfoBoxPos(const RECT& selection, int screenWidth, int screenHeight);

// The panel's three lines under its heading.
struct CaptureInfoLines {
    CString positionLine;  // start point, or the mouse position
    CString detailLine;    // end point, or the colour under the mouse
    CString sizeLine;
};
CaptureInfoLines FormatInfo(int zone, const RECT& selection, POINT point, COLORREF colour);

// The proposed save name: year, month, day, hour, minute and second
// written one after the other without leading zeros.
CString DefaultCaptureFileName(const SYSTEMTIME& time);

// The file types the save dialog offers, in its filter's order (its
// 1-based filter index minus 1).
enum class CaptureFileType { kJpeg = 0, kBmp = 1, kPng = 2 };

struct CaptureTarget {
    CString path;
    CaptureFileType type;
};
// The file to write and its format: the name's own extension decides
// (.jpg/.jpeg, .png, .bmp, any letter case); a name without one of them
// gets the chosen type's extension appended.
CaptureTarget ResolveCaptureTarget(const CString& path, CaptureFileType chosen);

// Top-left of the toolbar for the selection: right-aligned 10 pixels below
// it; above it when there is no room below; inside its bottom edge when
// there is room on neither side; always on the screen.
POINT ToolbarPosition(const RECT& selection, int screenWidth, int screenHeight);

// The selection cut to the screen (0, 0, width, height); empty when nothing is left.
RECT ClampToScreen(const RECT& selection, int screenWidth, int screenHeight);

// Bytes per pixel row of a BMP: rows are padded to 4 bytes.
int BmpRowSize(int width, int bitsPerPixel);
// The display's bits per pixel rounded up to a depth a BMP can hold.
int BmpBitsForDepth(int displayBits);
// A whole BMP file: file header, info header (positive height: rows
// bottom-up), colour table (colourCount entries), then the pixel rows as
// given (bottom row first, each BmpRowSize long).
std::string BuildBmpFile(int width, int height, int bitsPerPixel, const RGBQUAD* colours, int colourCount,
                         const void* pixels);

// What the save prompt returned: the path and file type the user chose,
// or nothing (cancelled).
struct CaptureSaveChoice {
    bool chosen = false;
    CString path;
    CaptureFileType type = CaptureFileType::kBmp;
};
