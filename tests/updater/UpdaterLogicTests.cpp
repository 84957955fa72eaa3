// The updater's pure rules: command line, progress arithmetic, version order,
// names from outside, the manifest and the digest comparison.

#include <gtest/gtest.h>

#include <climits>

#include "shell/common/InputRules.h"
#include "shell/common/PendingUpdate.h"
#include "shell/common/ReleaseManifest.h"
#include "shell/common/UpdaterWork.h"
#include "shell/common/Version.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"
#include "updater/CommandLine.h"
#include "updater/ProgressFill.h"

// Blanks and tabs around the text are dropped first. Nothing left means no mode, exactly "update"
// in lower case means check, and any other text is taken whole as the archive to install, with its
// inner blanks and quotation marks kept.
TEST(UpdaterCommandLine, ModesFromTheTrimmedWholeText) {
    struct Case {
        const wchar_t* raw;
        UpdaterMode mode;
        const wchar_t* text;
    } cases[] = {
        {L"", UpdaterMode::kNone, L""},
        {L"   \t ", UpdaterMode::kNone, L""},
        {L"update", UpdaterMode::kCheck, L"update"},
        {L"  update\t", UpdaterMode::kCheck, L"update"},
        {L"Update", UpdaterMode::kInstall, L"Update"},
        {L"update now", UpdaterMode::kInstall, L"update now"},
        {L"C:\\Program Files\\Vel\\bin\\rel 2.zip", UpdaterMode::kInstall,
         L"C:\\Program Files\\Vel\\bin\\rel 2.zip"},
        {L"\"C:\\Vel\\bin\\rel.zip\"", UpdaterMode::kInstall, L"\"C:\\Vel\\bin\\rel.zip\""},
    };
    for (const auto& c : cases) {
        UpdaterCommand command = ParseUpdaterCommandLine(c.raw);
        EXPECT_EQ(command.mode, c.mode) << c.raw;
        EXPECT_EQ(command.text, c.text) << c.raw;
    }
    // A null command line counts as an empty one.
    EXPECT_EQ(ParseUpdaterCommandLine(nullptr).mode, UpdaterMode::kNone);
}

// The full track is 327 wide: a left end of 10, a middle of 307 and a right end of 10. The width
// is current * 327 / total rounded down, so 1 of 4 gives 81, and the parts fill from left to
// right: 10, then 71. At 318 the left end and the middle are full and 1 is left for the right end.
TEST(ProgressFill, CountsEntriesDoneUpToAFullTrack) {
    struct Case {
        // A current above the total is held to it: 9 of 4 draws like 4 of 4. The INT_MAX row needs
        // the multiplication done in more than 32 bits.
        int current, total;
        int width, left, middle, right, percent;
        // Follows from the counts and not from the width: 1 of 1000 is visible although its width
        // rounds down to 0.
        bool visible;
    } cases[] = {
        {0, 4, 0, 0, 0, 0, 0, false},  // nothing written yet
        {1, 0, 0, 0, 0, 0, 0, false},  // no total known
        {1, 4, 81, 10, 71, 0, 25, true},
        {2, 4, 163, 10, 153, 0, 50, true},
        {3, 4, 245, 10, 235, 0, 75, true},
        {4, 4, 327, 10, 307, 10, 100, true},  // the last entry fills the track
        {500, 1000, 163, 10, 153, 0, 50, true},
        {1, 1000, 0, 0, 0, 0, 0, true},  // visible, but too little to draw
        {31, 1000, 10, 10, 0, 0, 3, true},
        {318, 327, 318, 10, 307, 1, 97, true},
        {9, 4, 327, 10, 307, 10, 100, true},  // held to the total
        {INT_MAX, INT_MAX, 327, 10, 307, 10, 100, true},
    };
    for (const auto& c : cases) {
        ProgressFill fill = ComputeProgressFill(c.current, c.total);
        SCOPED_TRACE(testing::Message() << c.current << "/" << c.total);
        EXPECT_EQ(fill.visible, c.visible);
        EXPECT_EQ(fill.width, c.width);
        EXPECT_EQ(fill.left, c.left);
        EXPECT_EQ(fill.middle, c.middle);
        EXPECT_EQ(fill.right, c.right);
        EXPECT_EQ(fill.percent, c.percent);
        // The three parts must add up to the width, without a gap or an overlap between the pieces
        // drawn.
        EXPECT_EQ(fill.left + fill.middle + fill.right, fill.width);
    }
}

TEST(Version, ComparedPartByPart) {
    struct Case {
        const wchar_t* a;
        // Never null in the table, because it is also streamed into the failure message; the
        // reversed comparison covers a null second argument.
        const wchar_t* b;
        int order;  // sign of CompareVersions(a, b)
    } cases[] = {
        {L"1.1.0.0", L"1.0.10.0", 1},  // joined digits would say 1100 < 10100
        {L"1.0.2.0", L"1.0.1.9", 1},
        {L"1.0.0.30", L"1.0.0.20", 1},
        {L"1.0.1.0", L"1.0.0.20", 1},
        {L"1.0.3.12", L"1.0.3.12", 0},
        {L"1.2", L"1.2.0.0", 0},
        {L"  1.0.3.12 (release) ", L"1.0.3.12", 0},
        {L"2", L"1.99.99.99", 1},
        {L"1..2", L"1.0.2", 0},
        {L"4294967296.0", L"4294967295.0", 0},  // held at the largest part
        {L"", L"0.0.0.1", -1},
        {L"", L"", 0},
        {L"abc", L"0", -1},
        {L"v1.2", L"0.1", -1},
        {nullptr, L"1", -1},
    };
    for (const auto& c : cases) {
        int order = CompareVersions(c.a, c.b);
        // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before
        // comparing: a result of 5 gives 1 - 0 = 1.
        int sign = (order > 0) - (order < 0);
        EXPECT_EQ(sign, c.order) << (c.a ? c.a : L"(null)") << " vs " << c.b;
        // Swapping the arguments must turn the sign round, otherwise the answer would depend on
        // which side the installed version stands.
        int reverse = CompareVersions(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order) << "reversed";
    }
}

TEST(PendingUpdate, ArchiveNamesNeverLeaveBin) {
    struct Case {
        const wchar_t* name;
        bool plain;
    } cases[] = {
        {L"release.zip", true},
        {L"发布 1.0.zip", true},
        {L"..", false},
        {L".", false},
        {L"", false},
        {L"..\\Velbox.exe", false},
        {L"../Velbox.exe", false},
        {L"sub\\a.zip", false},
        {L"C:a.zip", false},
        {L"C:\\x.zip", false},
        {L"\\\\host\\s\\a.zip", false},
        {L"a?.zip", false},
        {L"a*.zip", false},
        {L"a\tb.zip", false},
        {L"rel.zip?token=1", false},
        {L"CON", false},
        {L"nul.zip", false},
        {L"COM\u00B9.zip", false},
        {L"lpt0", false},
        {L"release.zip.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
        CString path = PendingArchivePath(L"C:\\Vel\\", c.name);
        // A refused name gives an empty path instead of a corrected one, so callers have to test
        // for empty before they use it.
        EXPECT_EQ(path.IsEmpty(), !c.plain) << c.name;
        if (c.plain) {
            EXPECT_EQ(path, CString(L"C:\\Vel\\bin\\") + c.name);
        }
    }
}

// The names form a closed list and not a set of prefixes: clock.ini.bak2.new belongs to it,
// clock.ini.bak3 and clock.ini.new.new do not. A leading blank is part of a name, so " Config.ini"
// is a different file.
TEST(PendingUpdate, TheSystemsOwnNamesInBinAreNeverAnArchive) {
    // The settings, the reminders with every name a save writes beside them,
    // the log and the work folder; as the file system compares them: any
    // letter case, trailing dots and blanks dropped.
    struct Case {
        const wchar_t* name;
        bool system;
    } cases[] = {
        {L"Config.ini", true},         {L"config.INI", true},        {L"Config.ini.", true},
        {L"Config.ini ", true},        {L"Config.ini. .", true},     {L"clock.ini", true},
        {L"CLOCK.INI", true},          {L"Log.dat", true},           {L"log.dat..", true},
        {L"VelpatchWork", true},       {L"velpatchwork.", true},     {L"clock.ini.bak", true},
        {L"Clock.Ini.BAK.", true},     {L"clock.ini.bak2", true},    {L"CLOCK.INI.BAK2 ", true},
        {L"clock.ini.new", true},      {L"clock.ini.NEW..", true},   {L"clock.ini.bak.new", true},
        {L"clock.ini.Bak.New.", true}, {L"clock.ini.bak2.new", true}, {L"CLOCK.INI.BAK2.NEW", true},
        {L"Config.ini.zip", false},    {L"Config.in", false},        {L" Config.ini", false},
        {L"release.zip", false},       {L"UName", false},            {L"clock.ini.bak3", false},
        {L"clock.ini.new.new", false}, {L"clock.bak", false},        {L"Config.ini.bak", false},
        {L"clock.ini.bak2.bak", false}, {L"Log.dat.new", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSystemBinName(c.name), c.system) << c.name;
        // Holds for every row, so the names that are not the system's own must also pass the
        // plain-name rule and give a path.
        EXPECT_EQ(PendingArchivePath(L"C:\\Vel\\", c.name).IsEmpty(), c.system) << c.name;
        CString link = CString(L"http://127.0.0.1/rel/") + c.name;
        // A name with a blank makes no web address: such a link names no archive at all.
        if (IsPlainFileName(c.name) && IsWebUrl(link)) {
            // The name taken from a link is held to the same list, so a manifest cannot direct a
            // download onto one of these files.
            EXPECT_EQ(ArchiveNameFromLink(link).IsEmpty(), c.system) << c.name;
        }
        // The same rule for a release's files.
        EXPECT_EQ(IsSystemBinPath(CString(L"bin\\") + c.name), c.system) << c.name;
        // Both separators are tried, since Windows accepts either in a path.
        EXPECT_EQ(IsSystemBinPath(CString(L"bin/") + c.name), c.system) << c.name;
    }
}

// The path is read part by part from the program folder: the first part must be bin, the second
// one of the reserved names, and whatever follows lies below it. Empty parts are skipped, so a
// leading or doubled backslash changes nothing. A reserved name deeper down, as in
// bin\Cache\Config.ini, or outside bin does not count.
TEST(PendingUpdate, AReleasesFileIsTheUsersWhenItIsOrLiesBelowOneOfTheirNamesInBin) {
    struct Case {
        const wchar_t* path;
        bool users;
    } cases[] = {
        {L"bin\\clock.ini", true},
        {L"BIN\\Config.ini", true},
        {L"Bin/clock.ini.bak2", true},
        {L"bin.\\clock.ini.new", true},
        {L"\\bin\\Log.dat", true},
        {L"bin\\\\Config.ini", true},
        {L"bin\\VelpatchWork\\journal.txt", true},
        {L"bin\\clock.ini\\inside.txt", true},
        {L"bin\\VelpatchWork\\", true},
        {L"bin\\Cache\\loading.html", false},
        {L"bin\\notes.txt", false},
        {L"bin", false},
        {L"bin\\", false},
        {L"clock.ini", false},
        {L"Config.ini", false},
        {L"skins\\web\\clock.ini", false},
        {L"bin\\Cache\\Config.ini", false},
        {L"binary\\Config.ini", false},
        {L"Velbox.exe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSystemBinPath(c.path), c.users) << Narrow(c.path);
    // Null is no path and therefore not the user's.
    EXPECT_FALSE(IsSystemBinPath(nullptr));
}

// Walks the record through its whole life in one file: missing, written, read back and cleared.
TEST(PendingUpdate, KeysRecordedReadAndCleared) {
    TestFolder folder(L"pending");
    CString ini = folder / L"Config.ini";
    // The file does not exist yet; reading it gives an empty record and no error.
    EXPECT_TRUE(ReadPendingUpdate(ini).archiveName.IsEmpty());
    RecordPendingUpdate(ini, L"release.zip", L"1.2.0.0");
    // The client reads section "main"; the updater's "Main" is the same section.
    wchar_t value[64] = {};
    ::GetPrivateProfileStringW(L"Main", L"UName", L"", value, 64, ini);
    // Read with the plain profile function, so the key's name is checked as well and not only that
    // writer and reader agree with each other.
    EXPECT_STREQ(value, L"release.zip");
    PendingUpdate pending = ReadPendingUpdate(ini);
    EXPECT_EQ(pending.archiveName, L"release.zip");
    EXPECT_EQ(pending.version, L"1.2.0.0");
    ClearPendingUpdate(ini);
    // Both keys must be gone: a version left without its archive would be half a record.
    pending = ReadPendingUpdate(ini);
    EXPECT_TRUE(pending.archiveName.IsEmpty());
    EXPECT_TRUE(pending.version.IsEmpty());
    // Clearing creates the file when it is missing.
    CString fresh = folder / L"New.ini";
    ClearPendingUpdate(fresh);
    EXPECT_NE(::GetFileAttributesW(fresh), INVALID_FILE_ATTRIBUTES);
}

TEST(ReleaseManifest, SectionUpdateAndTheArchiveName) {
    TestFolder folder(L"manifest");
    CString file = folder / L"start.ini";
    ::WritePrivateProfileStringW(L"main", L"ver", L"9.9.9.9", file);
    ::WritePrivateProfileStringW(L"update", L"ver", L" 1.2.0.0 ", file);
    ::WritePrivateProfileStringW(L"update", L"link", L"https://dl.example.test/rel/Velbox_1.2.zip", file);
    ::WritePrivateProfileStringW(L"update", L"Md5", L"0123456789abcdef0123456789ABCDEF", file);
    ReleaseManifest manifest = ReadReleaseManifest(file);
    EXPECT_TRUE(manifest.IsComplete());
    EXPECT_EQ(manifest.version, L"1.2.0.0");
    EXPECT_EQ(manifest.md5, L"0123456789abcdef0123456789ABCDEF");
    EXPECT_EQ(ArchiveNameFromLink(manifest.link), L"Velbox_1.2.zip");

    ::WritePrivateProfileStringW(L"update", L"Md5", nullptr, file);
    // Writing a null value removed the key, so the digest alone is missing, and that is enough to
    // make the manifest incomplete.
    EXPECT_FALSE(ReadReleaseManifest(file).IsComplete());
    // A missing file and an empty path both read as an incomplete manifest, so callers need no
    // separate test for them.
    EXPECT_FALSE(ReadReleaseManifest(folder / L"missing.ini").IsComplete());
    EXPECT_FALSE(ReadReleaseManifest(CString()).IsComplete());

    struct Case {
        // The name is what follows the last slash, and only for http and https. It is not decoded:
        // if %5c became a backslash, the second row would climb out of bin to Velbox.exe. An empty
        // name stands for a refused link.
        const wchar_t* link;
        const wchar_t* name;
    } links[] = {
        {L"http://h/a/b/rel.zip", L"rel.zip"},
        {L"http://h/a/..%5c..%5cVelbox.exe", L"..%5c..%5cVelbox.exe"},  // a strange but plain name
        {L"http://h/a/..", L""},
        {L"http://h/a/", L""},
        {L"http://h/a\\..\\..\\Velbox.exe", L""},
        {L"file:///C:/Windows/win.ini", L""},
        {L"ftp://h/rel.zip", L""},
        {L"rel.zip", L""},
        // The link passes the web-address rule: no blank, no empty host.
        {L"http://h/rel 2.zip", L""},
        {L"http:///rel.zip", L""},
        // The download would go to the device.
        {L"http://h/rel/CON", L""},
        {L"http://h/rel/nul.zip", L""},
        {L"http://h/rel/Com\u00B2.zip", L""},
    };
    for (const auto& c : links) EXPECT_EQ(ArchiveNameFromLink(c.link), c.name) << c.link;
}

TEST(ReleaseManifest, DigestsCompareWithoutLetterCase) {
    // Letter case and blanks around a digest do not matter; a difference in the last digit alone,
    // as in the third comparison, does.
    EXPECT_TRUE(SameDigest(L"d41d8cd98f00b204e9800998ecf8427e", L"D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_TRUE(SameDigest(L"d41d8cd98f00b204e9800998ecf8427e", L" d41d8cd98f00b204e9800998ecf8427e "));
    EXPECT_FALSE(SameDigest(L"d41d8cd98f00b204e9800998ecf8427e", L"d41d8cd98f00b204e9800998ecf8427f"));
    // A file that could not be digested never matches.
    EXPECT_FALSE(SameDigest(L"", L""));
    // Compared as ASCII hex, not linguistically: a soft hyphen or a byte-order
    // mark is no digest, and matches neither an empty one nor a real one.
    EXPECT_FALSE(SameDigest(L"\u00AD", L""));
    EXPECT_FALSE(SameDigest(L"\uFEFF", L""));
    EXPECT_FALSE(SameDigest(L"d41d8cd98f00b204e9800998ecf8427e\u00AD", L"d41d8cd98f00b204e9800998ecf8427e"));
    // These are the full-width forms of d41, which a comparison blind to width and letter case
    // would take for D41.
    EXPECT_FALSE(SameDigest(L"\uFF44\uFF14\uFF11", L"D41"));
}
