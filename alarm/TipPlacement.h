#pragma once
// Where reminder pop-ups stand and what they show: pure helpers, tested
// without a window.

#include <windows.h>

#include <vector>

#include "framework/CString.h"

constexpr int kTipWidth = 300;
constexpr int kTipHeight = 170;

// The lowest slot (0 at the bottom) that no open pop-up holds, so a pop-up
// never lands on one that is still on screen.
int ChooseTipSlot(const std::vector<int>& heldSlots);

struct TipTrack {
    int x;          // left edge, 3 pixels from the screen's right edge
    int firstTop;   // top at the first slide step
    int targetTop;  // the slide moves while the top is above this
    int restTop;    // where the last step leaves it
};
// On the whole screen (not the work area): the pop-up rises 10 pixels a
// step from just above the bottom into its slot.
TipTrack GetTipTrack(int screenWidth, int screenHeight, int slot);

// The task as the pop-up shows it: at most 6 UTF-16 units and "..." after a
// longer one; a surrogate pair is never split.
CString CutTipTask(const CString& task);
