/*
 * Checks the decisions behind the repair box with plain values: no window, file or registry is
 * needed to run it. The tables cover a repair from start to end: the states of the two boxes
 * become a plan, a counter and a done flag give the view and the fill, and the Flash step's path
 * and the action for each folder entry are worked out from strings and attributes. Each test loops
 * over rows of inputs and expected results, so a new rule is covered by adding a row.
 */
#include <gtest/gtest.h>

#include "shell/repair/GameRepairSteps.h"

// The cache box alone decides the first three steps and the Flash box alone the fourth. Hover is
// only a look: kRepairUncheckedHover with kRepairCheckedHover plans just repairFlash, like the
// same pair without hover.
TEST(RepairSteps, PlanFromTheBoxStates) {
    struct Case {
        int cache, flash;
        bool trim, urlCache, folder, repairFlash;
    } cases[] = {
        {kRepairChecked, kRepairChecked, true, true, true, true},
        {kRepairCheckedHover, kRepairChecked, true, true, true, true},
        {kRepairChecked, kRepairCheckedHover, true, true, true, true},
        // Both off: only the done flag.
        {kRepairUnchecked, kRepairUnchecked, false, false, false, false},
        {kRepairUncheckedHover, kRepairUncheckedHover, false, false, false, false},
        // Only Flash: no memory or cache work.
        {kRepairUnchecked, kRepairChecked, false, false, false, true},
        {kRepairUncheckedHover, kRepairCheckedHover, false, false, false, true},
        {kRepairChecked, kRepairUnchecked, true, true, true, false},
    };
    for (const auto& c : cases) {
        RepairPlan plan = PlanRepair(c.cache, c.flash);
        EXPECT_EQ(plan.trimMemory, c.trim) << c.cache << "/" << c.flash;
        EXPECT_EQ(plan.clearUrlCache, c.urlCache) << c.cache << "/" << c.flash;
        EXPECT_EQ(plan.clearCacheFolder, c.folder) << c.cache << "/" << c.flash;
        EXPECT_EQ(plan.repairFlash, c.repairFlash) << c.cache << "/" << c.flash;
    }
}

// A click counts only in a hover state, so one that arrives before any mouse move changes nothing.
// Move, click and leave take a box from kRepairUnchecked through kRepairUncheckedHover and
// kRepairCheckedHover to kRepairChecked.
TEST(RepairSteps, CheckBoxesFollowTheMouse) {
    struct Case {
        int state, hover, leave, click;
    } cases[] = {
        {kRepairUnchecked, kRepairUncheckedHover, kRepairUnchecked, kRepairUnchecked},
        {kRepairUncheckedHover, kRepairUncheckedHover, kRepairUnchecked, kRepairCheckedHover},
        {kRepairChecked, kRepairCheckedHover, kRepairChecked, kRepairChecked},
        {kRepairCheckedHover, kRepairCheckedHover, kRepairChecked, kRepairUncheckedHover},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RepairCheckHover(c.state), c.hover) << c.state;
        EXPECT_EQ(RepairCheckLeave(c.state), c.leave) << c.state;
        EXPECT_EQ(RepairCheckClick(c.state), c.click) << c.state;
    }
}

// Progress -1 means that no tick has come yet. While the work runs the counter has no upper limit
// (150 goes to 151); once done is set it jumps to 100, as from 7. The view looks at done first, so
// -1 with done set is already kDone.
TEST(RepairSteps, ProgressCountsAndTheFillStopsAtTheTrack) {
    struct Case {
        int progress;
        bool done;
        int next;
        RepairView view;
    } cases[] = {
        {-1, false, 1, RepairView::kIdle},
        {1, false, 2, RepairView::kRunning},
        {89, false, 90, RepairView::kRunning},
        {150, false, 151, RepairView::kRunning},
        {7, true, 100, RepairView::kDone},
        {100, true, 100, RepairView::kDone},
        // The worker may finish before the first tick: the tick still starts at 1.
        {-1, true, 1, RepairView::kDone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextRepairProgress(c.progress, c.done), c.next) << c.progress << c.done;
        EXPECT_EQ(RepairViewOf(c.progress, c.done), c.view) << c.progress << c.done;
    }
    // The width equals the progress up to 90 and stays there, so a long repair cannot draw past
    // that point. The idle -1 gives 0, not a negative width.
    struct Fill {
        int progress, width;
    } fills[] = {{-1, 0}, {0, 0}, {1, 1}, {45, 45}, {89, 89}, {90, 90}, {91, 90}, {100, 90}, {5000, 90}};
    for (const auto& f : fills) EXPECT_EQ(RepairFillWidth(f.progress), f.width) << f.progress;
}

// The folder is what stands up to and including the last backslash, so an icon index such as ",0"
// drops off with the file name. Without a backslash the result is empty.
TEST(RepairSteps, FlashFolderFromDisplayIcon) {
    struct Case {
        const wchar_t* icon;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\Windows\\SysWOW64\\Macromed\\Flash\\FlashUtil_ActiveX.exe",
         L"C:\\Windows\\SysWOW64\\Macromed\\Flash\\"},
        {L"C:\\Flash\\FlashUtil.exe,0", L"C:\\Flash\\"},
        {L"FlashUtil.exe", L""},
        {L"", L""},
        {L"C:\\", L"C:\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(FlashFolderOfDisplayIcon(c.icon), c.folder) << c.icon;
}

// Where several rules fit, the name wins over the link flag and the link flag over the folder
// flag: a desktop.ini that is a link is skipped, and "outside", both folder and link, is removed
// as a link. Hidden, system and read-only flags do not change the action.
TEST(RepairSteps, FolderEntryActions) {
    const DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY, kLink = FILE_ATTRIBUTE_REPARSE_POINT;
    struct Case {
        const wchar_t* name;
        DWORD attributes;
        bool deleteDesktopIni;
        FolderEntryAction action;
    } cases[] = {
        {L".", kFolder, true, FolderEntryAction::kSkip},
        {L"..", kFolder, true, FolderEntryAction::kSkip},
        {L"desktop.ini", FILE_ATTRIBUTE_HIDDEN, false, FolderEntryAction::kSkip},
        {L"Desktop.INI", 0, false, FolderEntryAction::kSkip},
        {L"desktop.ini", 0, true, FolderEntryAction::kDeleteFile},
        {L"page.htm", FILE_ATTRIBUTE_READONLY, false, FolderEntryAction::kDeleteFile},
        {L"Content.IE5", kFolder | FILE_ATTRIBUTE_SYSTEM, false, FolderEntryAction::kEmptyFolder},
        // A junction or a folder link: removed, never entered.
        {L"outside", kFolder | kLink, false, FolderEntryAction::kRemoveLink},
        {L"file-link", kLink, false, FolderEntryAction::kRemoveLink},
        {L"desktop.ini", kLink, false, FolderEntryAction::kSkip},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderEntryActionOf(c.name, c.attributes, c.deleteDesktopIni), c.action) << c.name;
    }
}
