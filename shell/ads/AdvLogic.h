#pragma once
// The rules of the advertisement in the screen corner, as plain values: the
// list's identity, the window's size from the list's "pos" text and its
// place, the close button's rectangle, and where a clicked link goes.
// Everything here comes from the ads host, so nothing in it may move the
// window off the screen or reach anything but the web.

#include <windows.h>

#include "framework/CString.h"
#include "shell/net/WebDownload.h"

// An empty size text gives this size.
constexpr int kAdDefaultWidth = 350;
constexpr int kAdDefaultHeight = 250;
// The window keeps this distance from the screen's bottom edge (the taskbar).
constexpr int kAdBottomGap = 38;

// The list and the close picture are fetched while the main window waits:
// a few seconds in all, and no more than a list or a button's picture needs.
constexpr DownloadLimits kAdListLimits = {2000, 2000, kUiThreadRequestMs, 64 * 1024};
constexpr DownloadLimits kAdCloseImageLimits = {2000, 2000, kUiThreadRequestMs, 1024 * 1024};

// The advertisement list's three values (section "url").
struct AdList {
    CString url;  // the page; empty: no advertisement now
    CString img;  // the close button's picture
    CString pos;  // "width,height"
};

// Reads section "url" of the cached list file as every list from a host is
// read (ReadListValue): a missing file or key reads as empty.
AdList ReadAdList(const CString& listFile);

// The identity remembered in "Number": the text after the first "=" of the
// page address, the whole address without one.
CString AdIdentity(const CString& pageUrl);

// Whether a list's page may be shown at all: only an absolute web address.
bool IsShowableAdPage(const CString& pageUrl);

// The window's size from the "pos" text: empty gives 350 x 250; otherwise
// the decimal values before and after the first "," (leading digits, as the
// C runtime reads them; no comma: width 0, the whole text the height).
// Each side is then held to 0 ... screen width - 1 and 0 ... screen height
// - 38, so the window stays on the screen at its place.
SIZE AdWindowSize(const CString& sizeText, int screenWidth, int screenHeight);

// The window's top-left: its right edge one pixel in from the screen's, its
// bottom 38 pixels above the screen's bottom.
POINT AdWindowPosition(SIZE size, int screenWidth, int screenHeight);

// The close button of a picture holding two frames side by side (normal,
// hover), in the top-right corner of a window `windowWidth` wide: one
// frame's size, 3 pixels in from the right edge and 1 from the top.
RECT AdCloseRect(int windowWidth, int imageWidth, int imageHeight);

// A clicked link in the advertisement.
enum class AdLinkAction {
    kOpenGame,   // a game's window page, as a player tab
    kShellOpen,  // the system browser
    kDrop,       // nothing (the advertisement still ends)
};

struct AdLinkRoute {
    AdLinkAction action = AdLinkAction::kDrop;
    CString gameId;
    CString serverId;
};

// The last path segment "game,server" (the comma at index 1 or later) opens
// that game; any other link goes to the system browser when it is an
// absolute http or https address and is dropped otherwise (files, shares,
// drive paths, other schemes).
AdLinkRoute RouteAdLink(const CString& url);
