#include "alarm/TipPlacement.h"

#include <algorithm>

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
    int top = track.firstTop;
    while (top - 10 > track.targetTop) top -= 10;
    track.restTop = top;
    return track;
}

CString CutTipTask(const CString& task) {
    const int kShown = 6;
    if (task.GetLength() <= kShown) return task;
    int cut = kShown;
    wchar_t last = task[cut - 1];
    if (last >= 0xD800 && last <= 0xDBFF) --cut;
    return task.Left(cut) + L"...";
}
