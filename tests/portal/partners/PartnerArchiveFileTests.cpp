// The entry check on real archives: every entry as the zip layer resolves it.

#include <gtest/gtest.h>

#include "portal/partners/PartnerArchive.h"
#include "tests/support/TestFolder.h"
#include "tests/updater/UpdaterTestSupport.h"

using updater_test::MakeZip;

// A refused row's path resolves onto a program or folder of the client: "sub/../Velpatch.exe"
// folds to "Velpatch.exe", while "../x" passes because it resolves to a plain "x".
TEST(PartnerArchiveFile, AnArchiveAimedAtOurFilesIsRefusedWhole) {
    TestFolder folder(L"partnerzip");
    struct Case {
        const char* entry;
        bool acceptable;
    } cases[] = {
        {"data/level.dat", true},       {"../x", true},
        {"./Marlo.ini", true},          {"Velbox.exe", false},
        {"bin/Config.ini", false},      {"BIN\\new.dll", false},
        {"skins/web/top.png", false},   {"Skins/", false},
        {"sub/../Velpatch.exe", false}, {"C:/Velalarm.exe", false},
    };
    for (const auto& c : cases) {
        // The harmless Marlo.exe comes first in each archive, so a refusal shows that one bad
        // entry condemns the archive whatever stands before it.
        const std::string archive = MakeZip({{"Marlo.exe", "program"}, {c.entry, "bytes"}});
        ASSERT_TRUE(WriteBytes(folder / L"a.zip.part", archive));
        EXPECT_EQ(ArchiveStaysOffOwnFiles(folder.Dir(), folder / L"a.zip.part"), c.acceptable) << c.entry;
    }
    // Not an archive at all.
    WriteBytes(folder / L"b.zip.part", "not a zip");
    // An unreadable or absent archive gives the same false as a forbidden entry, so callers need
    // no separate error path.
    EXPECT_FALSE(ArchiveStaysOffOwnFiles(folder.Dir(), folder / L"b.zip.part"));
    EXPECT_FALSE(ArchiveStaysOffOwnFiles(folder.Dir(), folder / L"missing.zip"));
}
