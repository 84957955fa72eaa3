#pragma once
// One tab of the main window's strip: a web page or a game's player window.

#include <windows.h>

#include "framework/CString.h"

enum TabKind {
    kTabWebPage = 1,
    kTabPlayer = 3,
};

struct stTabItem {
    int x = 0;             // left edge in the strip, client coordinates
    int width = 0;         // width in pixels
    CString url;           // the tab's key, compared exactly
    CString title;         // text shown on the tab
    int kind = 0;          // TabKind
    int selected = 0;      // 1 for the tab in front
    int soundOn = 1;       // 1 while the game's sound is on
    int closeHover = 0;    // 1 while the mouse is over the close box
    int leftPanel = 0;     // the games panel stands beside this tab
    HWND child = nullptr;  // the tab's content window
};
