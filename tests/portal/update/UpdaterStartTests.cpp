/*
 * Runs a table of journal states, updater activity and recorded archive paths through
 * DecideUpdaterStart and compares both the launch decision and the argument with the expected
 * ones.
 */
#include "portal/update/UpdaterStart.h"

#include <gtest/gtest.h>

TEST(UpdaterStart, OnlyAJournalNoUpdaterHoldsStartsTheUpdater) {
    // The file name holds a space, yet the expected argument is the bare path, without quotes.
    const CString archive = L"C:\\Games\\Vel\\bin\\release 1.2.zip";
    struct Case {
        const char* name;
        JournalState journal;
        bool updaterAtWork;
        CString recordedArchive;
        bool launch;
        CString argument;
    } cases[] = {
        {"no journal", JournalState::kNone, false, archive, false, L""},
        {"no journal, nothing recorded", JournalState::kNone, false, L"", false, L""},
        {"cut short: install again", JournalState::kUncommitted, false, archive, true, archive},
        {"complete but not tidied up", JournalState::kCommitted, false, archive, true, L"update"},
        {"cut short, archive gone: repair only", JournalState::kUncommitted, false, L"", true, L"update"},
        {"an updater is at work on it", JournalState::kUncommitted, true, archive, false, L""},
        {"an updater is finishing it", JournalState::kCommitted, true, L"", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The archive path becomes the argument only for kUncommitted; kCommitted gives "update"
        // even with an archive recorded.
        UpdaterStart start = DecideUpdaterStart(c.journal, c.updaterAtWork, c.recordedArchive);
        EXPECT_EQ(start.launch, c.launch);
        // Checked for refusals too: without a launch the argument must be empty.
        EXPECT_EQ(start.argument, c.argument);
    }
}
