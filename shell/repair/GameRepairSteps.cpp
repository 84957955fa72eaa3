/*
 * Turns check states, progress counts and directory entries into plain decisions, touching no
 * window, disk or shared state. The check functions form a small state machine: hover and leave
 * move a box between its plain and hovered state, and a click swaps only the two hovered ones.
 * PlanRepair then reads the resulting states as the steps of a run.
 */
#include "shell/repair/GameRepairSteps.h"

bool IsRepairChecked(int state) {
    return state == kRepairChecked || state == kRepairCheckedHover;
}

int RepairCheckHover(int state) {
    if (state == kRepairUnchecked) return kRepairUncheckedHover;
    if (state == kRepairChecked) return kRepairCheckedHover;
    return state;
}

int RepairCheckLeave(int state) {
    if (state == kRepairUncheckedHover) return kRepairUnchecked;
    if (state == kRepairCheckedHover) return kRepairChecked;
    return state;
}

int RepairCheckClick(int state) {
    if (state == kRepairUncheckedHover) return kRepairCheckedHover;
    if (state == kRepairCheckedHover) return kRepairUncheckedHover;
    return state;
}

RepairPlan PlanRepair(int cacheBoxState, int flashBoxState) {
    RepairPlan plan;
    const bool cache = IsRepairChecked(cacheBoxState);
    plan.trimMemory = cache;
    plan.clearUrlCache = cache;
    plan.clearCacheFolder = cache;
    plan.repairFlash = IsRepairChecked(flashBoxState);
    return plan;
}

RepairView RepairViewOf(int progress, bool done) {
    if (done) return RepairView::kDone;
    return progress == kRepairProgressIdle ? RepairView::kIdle : RepairView::kRunning;
}

// Idle is tested before done, so the first tick gives 1 even if the work has already finished, and
// the next gives 100. Without done the count has no upper limit here; RepairFillWidth holds the
// bar at 90.
int NextRepairProgress(int progress, bool done) {
    if (progress == kRepairProgressIdle) return 1;
    if (done) return kRepairProgressDone;
    return progress + 1;
}

int RepairFillWidth(int progress) {
    if (progress <= 0) return 0;
    return progress < kRepairTrackMiddle ? progress : kRepairTrackMiddle;
}

CString FlashFolderOfDisplayIcon(const CString& displayIcon) {
    int slash = displayIcon.ReverseFind(L'\\');
    return slash < 0 ? CString() : displayIcon.Left(slash + 1);
}

FolderEntryAction FolderEntryActionOf(const wchar_t* name, DWORD attributes, bool deleteDesktopIni) {
    if (!name || !*name || lstrcmpW(name, L".") == 0 || lstrcmpW(name, L"..") == 0)
        return FolderEntryAction::kSkip;
    if (!deleteDesktopIni && lstrcmpiW(name, L"desktop.ini") == 0) return FolderEntryAction::kSkip;
    // Tested before the directory bit because a junction carries both: in the other order it would
    // be entered and its target emptied.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FolderEntryAction::kRemoveLink;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FolderEntryAction::kEmptyFolder;
    return FolderEntryAction::kDeleteFile;
}
