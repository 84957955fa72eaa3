/*
 * Computes where stacked pop-ups slide and rest, and shortens their text; the caller supplies the
 * slots in use.
 */
#include "alarm/TipPlacement.h"

#include <algorithm>

#include "shell/common/InputRules.h"

int ChooseTipSlot(const std::vector<int>& heldSlots) {
    int slot = 0;
    while (std::find(heldSlots.begin(), heldSlots.end(), slot) != heldSlots.end()) ++slot;
    return slot;
}

TipTrack GetTipTrack(int screenWidth, int screenHeight, int slot) {
    TipTrack track;
    track.x = screenWidth - kTipWidth - 3;
    track.firstTop = screenHeight - slot * kTipHeight - 40;
    track.targetTop = screenHeight - (slot + 1) * kTipHeight - 40;
    // On a 1080-pixel-high screen slot 0 starts at 1040 with target 870, and the last step leaves
    // it at 880.
    int top = track.firstTop;
    while (top - 10 > track.targetTop) top -= 10;
    track.restTop = top;
    return track;
}

CString CutTipTask(const CString& task) {
    const int kShown = 6;
    if (task.GetLength() <= kShown) return task;
    return CutAtCodePoint(task, kShown) + L"...";
}
