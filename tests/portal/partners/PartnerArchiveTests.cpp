/*
 * Tables of inputs pin down the rules a partner download must pass: the archive's name, the paths
 * of its entries, its MD5 text and the program finally started. The first three are judged on text
 * alone, so their rows need no files. The start check also looks at the disk, so its test builds a
 * folder first. Each table row prints its input on failure.
 */
#include <gtest/gtest.h>

#include "portal/partners/PartnerArchive.h"
#include "portal/partners/PartnerBoxes.h"
#include "tests/support/TestFolder.h"

TEST(PartnerArchive, ArchiveNames) {
    // The name must be a bare file name ending in .zip, in either case. Windows drops a trailing
    // dot or space, so "x.zip." would land on disk under another name than the one checked. Device
    // names such as CON stay reserved even with an extension, and the superscript three counts as
    // a port digit.
    struct Case {
        const wchar_t* name;
        bool acceptable;
    } cases[] = {
        {L"marlo_setup.zip", true},
        {L"KimboGame-2.1.ZIP", true},
        {L"\u7384\u6b66.zip", true},
        {L"", false},
        {L".zip", false},
        {L"Velpatch.exe", false},
        {L"velbox.EXE", false},
        {L"Marlo.exe", false},
        {L"..\\x.zip", false},
        {L"../x.zip", false},
        {L"bin\\x.zip", false},
        {L"C:x.zip", false},
        {L"x.zip:stream", false},
        {L"x.zip?v=2", false},
        {L"x?.zip", false},
        {L"*.zip", false},
        {L"x.zip.", false},
        {L"x.zip ", false},
        {L"CON.zip", false},
        {L"nul.zip", false},
        {L"LPT0.zip", false},
        {L"com\u00B3.zip", false},
        {L"conout$.zip", false},
        {L"x\x7f.zip", false},
        {L"x%2e.zip", false},
        {L"Config.ini", false},
        {L"x.zip.part", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAcceptableArchiveName(c.name), c.acceptable) << c.name;
}

TEST(PartnerArchive, EntriesStayOffOurFiles) {
    // Our names match as whole path components, ignoring case: "bin" and what lies below it are
    // refused, but "binaries\x.dll" only shares the first letters and passes. A leading separator
    // does not hide a name.
    struct Case {
        const wchar_t* path;
        bool acceptable;
    } cases[] = {
        {L"Marlo.exe", true},
        {L"KimboGame.exe", true},
        {L"data\\level1.dat", true},
        {L"binaries\\x.dll", true},
        {L"skinsX.txt", true},
        {L"Velbox.exe.manifest", true},
        {L"", true},
        {L"Velbox.exe", false},
        {L"VELSTAGE.EXE", false},
        {L"Velpatch.exe", false},
        {L"velalarm.exe", false},
        {L"bin", false},
        {L"bin\\Config.ini", false},
        {L"BIN\\new.dll", false},
        {L"bin/Config.ini", false},
        {L"skins", false},
        {L"skins\\web\\top.png", false},
        {L"Skins\\", false},
        {L"\\Velbox.exe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAcceptablePartnerEntry(c.path), c.acceptable) << c.path;
}

TEST(PartnerArchive, DigestTexts) {
    EXPECT_TRUE(IsMd5Text(L"0123456789abcdef0123456789ABCDEF"));
    // One digit short: 31 instead of 32.
    EXPECT_FALSE(IsMd5Text(L"0123456789abcdef0123456789abcde"));
    // The right length, but "g" is no hex digit.
    EXPECT_FALSE(IsMd5Text(L"0123456789abcdef0123456789abcdeg"));
    EXPECT_FALSE(IsMd5Text(L""));
    EXPECT_TRUE(SameMd5(L"d41d8cd98f00b204e9800998ecf8427e", L"D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_FALSE(SameMd5(L"d41d8cd98f00b204e9800998ecf8427e", L"d41d8cd98f00b204e9800998ecf8427f"));
    // Equal texts are not enough: both must be digests, so a missing MD5 never counts as a match.
    EXPECT_FALSE(SameMd5(L"", L""));
    // Only ASCII hex digits compare: a full-width letter is no digit.
    EXPECT_FALSE(SameMd5(L"d41d8cd98f00b204e9800998ecf8427e", L"d41d8cd98f00b204e9800998ecf8427\uFF45"));
}

TEST(PartnerArchive, StartablePathsNameNoneOfOurPrograms) {
    TestFolder folder(L"startable");
    ::CreateDirectoryW(folder / L"sub", nullptr);
    // Marlo.txt exists with the same bytes as the programs, so its refusal below comes from its
    // name and not from a missing file. The programs lie in a subfolder to show that our names are
    // refused outside the program folder too.
    for (const wchar_t* name : {L"sub\\Marlo.exe", L"sub\\Velbox.exe", L"sub\\velstage.EXE", L"sub\\Marlo.txt"}) {
        ASSERT_TRUE(WriteBytes(folder / name, "MZ"));
    }
    const CString root = folder.Path();
    const struct {
        CString path;
        bool startable;
    } cases[] = {
        {root + L"\\sub\\Marlo.exe", true},
        {root + L"/sub/Marlo.exe", true},
        {root + L"\\sub\\Velbox.exe", false},
        // Windows takes "/" as a separator too: the program is still ours.
        {root + L"\\sub/Velbox.exe", false},
        {root + L"/sub/velstage.EXE", false},
        {root + L"\\sub\\Marlo.txt", false},
        {root + L"\\sub\\Missing.exe", false},
        {root + L"\\sub", false},
        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsStartablePartnerPath(c.path), c.startable) << c.path.str();
}
