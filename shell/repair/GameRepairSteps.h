#pragma once
// The repair box's rules as plain values: which steps a run takes from the
// two check boxes, how the progress counts and how much of the bar it
// fills, how the check boxes answer the mouse, and what the Flash control's
// uninstall entry says about its folder. The box and its worker follow these.

#include <windows.h>

#include "framework/CString.h"

// Check states of the box's two choices (the sprite frame of checkm.png).
enum RepairCheckState {
    kRepairUnchecked = 0,
    kRepairUncheckedHover = 1,
    kRepairChecked = 2,
    kRepairCheckedHover = 3,
};

bool IsRepairChecked(int state);
// The mouse came over a box: 0 -> 1, 2 -> 3; others stay.
int RepairCheckHover(int state);
// The mouse is elsewhere: 1 -> 0, 3 -> 2; others stay.
int RepairCheckLeave(int state);
// A release over a box flips it only while it is hovered: 1 -> 3, 3 -> 1.
int RepairCheckClick(int state);

// What one run of the worker does, taken from the box states at its start.
struct RepairPlan {
    bool trimMemory = false;
    bool clearUrlCache = false;
    bool clearCacheFolder = false;
    bool repairFlash = false;
};
RepairPlan PlanRepair(int cacheBoxState, int flashBoxState);

// The box's three faces.
enum class RepairView { kIdle, kRunning, kDone };
// Done wins whatever the progress; -1 without done is idle.
RepairView RepairViewOf(int progress, bool done);

constexpr int kRepairProgressIdle = -1;
constexpr int kRepairProgressDone = 100;
// One tick of the box's timer: idle -> 1, done -> 100, else one more.
int NextRepairProgress(int progress, bool done);

// The progress track's middle piece is 90 pixels long; the fill's middle
// piece is as long as the progress, never longer than the track's.
constexpr int kRepairTrackMiddle = 90;
int RepairFillWidth(int progress);

// The Flash control's folder from its uninstall entry's "DisplayIcon": the
// text up to and including its last "\"; empty when it has none.
CString FlashFolderOfDisplayIcon(const CString& displayIcon);

// What emptying a cache folder does with one entry it finds.
enum class FolderEntryAction {
    kSkip,         // ".", "..", or a kept desktop.ini
    kDeleteFile,   // read-only cleared first
    kEmptyFolder,  // emptied the same way, then removed
    // A junction or symbolic link (to a folder or a file): removed as the
    // link itself, never entered, so nothing outside the folder is touched.
    kRemoveLink,
};
FolderEntryAction FolderEntryActionOf(const wchar_t* name, DWORD attributes, bool deleteDesktopIni);
