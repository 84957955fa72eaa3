// Entry-name cleaning and the check on the joined path: pure functions,
// called directly with tables of names.

#include <gtest/gtest.h>

#include "ZipTestSupport.h"
#include "shell/common/InputRules.h"
#include "shell/zip/ZipEntryName.h"

// Runs tables of names through the steps that decide where an archive entry may be written.
// Decoding turns raw bytes into text, cleaning takes off drives, leading separators and parent
// steps, and ResolveZipTargetPath joins what is left to a base and accepts it only when the
// normalised path is still inside. Checks for device names and for trailing dots or blanks are
// tested on single components and again through longer paths. The join is given names that
// cleaning would have changed, because it has to hold on its own.
TEST(ZipEntryName, CleaningDropsWhatLeadsOutOfTheFolder) {
    struct Case {
        const wchar_t* raw;
        // Cleaning cuts up to and including the last parent step that has a separator after it,
        // and does not resolve it: "a/b/../c.txt" becomes "c.txt", not "a/c.txt". A drive that
        // comes to the front this way goes too, so "/../C:/a.txt" ends as "a.txt", while the one
        // inside "dir/C:/inner.txt" only has its colon replaced.
        const wchar_t* cleaned;
    } cases[] = {
        {L"plain.txt", L"plain.txt"},
        {L"a/b/c.txt", L"a/b/c.txt"},
        {L"C:\\x\\a.txt", L"x\\a.txt"},
        {L"C:/drive_fwd.txt", L"drive_fwd.txt"},
        {L"c:relative.txt", L"relative.txt"},
        {L"\\a.txt", L"a.txt"},
        {L"/a.txt", L"a.txt"},
        {L"//a.txt", L"a.txt"},
        {L"\\\\server\\share\\unc.txt", L"server\\share\\unc.txt"},
        {L"../a.txt", L"a.txt"},
        {L"..\\a.txt", L"a.txt"},
        {L"../../../a.txt", L"a.txt"},
        {L"sub\\..\\..\\a.txt", L"a.txt"},
        {L"sub/../../a.txt", L"a.txt"},
        {L"sub/..\\../mixed.txt", L"mixed.txt"},
        {L"sub\\../x/y.txt", L"x/y.txt"},
        {L"keep/sub\\..\\..\\..\\deep.txt", L"deep.txt"},
        {L"a/b/../c.txt", L"c.txt"},
        {L"C:\\..\\..\\a.txt", L"a.txt"},
        {L"/../C:/a.txt", L"a.txt"},
        // A ":" further in would name a drive or an alternate data stream.
        {L"name:stream.txt", L"name_stream.txt"},
        {L"dir/C:/inner.txt", L"dir/C_/inner.txt"},
        // Left for the check on the joined path.
        {L"..", L".."},
        {L"trailing/..", L"trailing/.."},
        {L"a/./dot.txt", L"a/./dot.txt"},
        {L"..file.txt", L"..file.txt"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanZipEntryName(c.raw), c.cleaned) << Narrow(c.raw);
    }
}

TEST(ZipEntryName, DecodesUtf8WhateverTheFlags) {
    const char chinese[] = "\xE4\xB8\xAD\xE6\x96\x87/\xE6\x96\x87\xE4\xBB\xB6.txt";  // 中文/文件.txt
    // sizeof counts the array's closing NUL, so one is taken off to pass just the bytes of the
    // name.
    EXPECT_EQ(DecodeZipEntryName(chinese, sizeof chinese - 1), L"\x4E2D\x6587/\x6587\x4EF6.txt");
    // A name ends at a NUL byte.
    const char withNul[] = "a.txt\0../../b.txt";
    // The length passed reaches beyond the inner NUL, so it is the decoder that has to stop there
    // and drop "../../b.txt".
    EXPECT_EQ(DecodeZipEntryName(withNul, sizeof withNul - 1), L"a.txt");
    // Bytes that are no UTF-8 (a code page 936 name) become U+FFFD, not a crash.
    const char gbk[] = "\xD6\xD0\xCE\xC4.txt";
    CString decoded = DecodeZipEntryName(gbk, sizeof gbk - 1);
    // How many replacement characters come out is left open; the test asks for at least one and
    // for the ASCII end of the name to survive.
    EXPECT_EQ(decoded.Right(4), L".txt");
    EXPECT_GE(decoded.Find(L'\xFFFD'), 0);
    EXPECT_EQ(DecodeZipEntryName("", 0), L"");
    // A null pointer gives an empty name even when the length claims there are bytes.
    EXPECT_EQ(DecodeZipEntryName(nullptr, 4), L"");
}

TEST(ZipEntryName, DeviceNames) {
    struct Case {
        // What counts is the part before the first dot, without trailing blanks and whatever its
        // case: "nul.tar.gz" is judged as "nul" and "CON .txt" as "CON". COM and LPT need exactly
        // one digit after them, so "COM10" and "LPT" are ordinary names, while the superscript one
        // (\x00B9) counts as a digit.
        const wchar_t* component;
        bool device;
    } cases[] = {
        {L"CON", true},        {L"con", true},     {L"Con.txt", true},  {L"NUL", true},
        {L"nul.tar.gz", true}, {L"AUX", true},     {L"PRN", true},      {L"COM1", true},
        {L"com9.log", true},   {L"LPT1", true},    {L"lpt0", true},     {L"COM\x00B9", true},
        {L"CONIN$", true},     {L"conout$", true}, {L"CON .txt", true}, {L"CON ", true},
        {L"CONSOLE", false},   {L"COM10", false},  {L"LPT", false},     {L"ACON", false},
        {L"icon.png", false},  {L"nul_", false},   {L"", false},        {L"COMX", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDeviceName(c.component), c.device) << Narrow(c.component);
    }
    // One device name anywhere in the path is enough, and both separators divide it into
    // components.
    EXPECT_TRUE(ContainsReservedDeviceName(L"sub\\NUL\\x.txt"));
    EXPECT_TRUE(ContainsReservedDeviceName(L"sub/aux"));
    EXPECT_FALSE(ContainsReservedDeviceName(L"sub\\console\\x.txt"));
}

// The last word on a name is the joined, normalised path: whatever a caller
// passes, nothing outside the base folder is accepted.
TEST(ZipEntryName, JoinedPathMustStayInsideTheBase) {
    const CString base = L"C:\\base\\target\\";
    struct Case {
        const wchar_t* name;
        // The normalised result decides, not the way there: "a/../../target/x.txt" leaves the base
        // and comes back, so it is accepted. "a/../../target2/x.txt" ends in a folder that merely
        // begins with the same letters, so the comparison has to include the base's closing
        // separator.
        bool accepted;
        const wchar_t* relative;  // below the base, when accepted
    } cases[] = {
        {L"a.txt", true, L"a.txt"},
        {L"a/b/c.txt", true, L"a\\b\\c.txt"},
        {L"a\\..\\b.txt", true, L"b.txt"},
        {L"a/./b.txt", true, L"a\\b.txt"},
        {L"dir/", true, L"dir\\"},
        {L"", true, L""},
        {L"trailing/..", true, L""},
        {L"..", false, nullptr},
        {L"..\\x.txt", false, nullptr},
        {L"../x.txt", false, nullptr},
        {L"a\\..\\..\\x.txt", false, nullptr},
        {L"a/../../target/x.txt", true, L"x.txt"},
        {L"a/../../target2/x.txt", false, nullptr},
        {L"..\\targetx\\x.txt", false, nullptr},
        {L"CON", false, nullptr},
        {L"sub\\con.txt", false, nullptr},
        {L"LPT1\\x.txt", false, nullptr},
        {L"file.txt:stream", false, nullptr},
        {L"D:\\other.txt", false, nullptr},
        {L"\\\\server\\share\\x.txt", true, L"server\\share\\x.txt"},
    };
    for (const auto& c : cases) {
        CString full, relative, baseFull;
        bool accepted = ResolveZipTargetPath(base, c.name, full, relative, baseFull);
        EXPECT_EQ(accepted, c.accepted) << Narrow(c.name) << " -> " << Narrow(full);
        // The normalised base is handed back for refused names as well.
        EXPECT_EQ(baseFull, base);
        // Refused rows have a null relative path, so the paths are compared only when both sides
        // accept.
        if (accepted && c.accepted) {
            EXPECT_EQ(relative, c.relative) << Narrow(c.name);
            EXPECT_EQ(full, base + c.relative) << Narrow(c.name);
        }
    }
}

// Windows drops a component's trailing dots and spaces when it opens the
// path; such names are refused before any normalising, on every system.
TEST(ZipEntryName, ComponentsEndingInDotOrSpaceAreRefused) {
    struct Case {
        const wchar_t* component;
        // "." and ".." end in a dot but are ordinary path steps, which normalising resolves; three
        // dots are not such a step and are refused. Dots or blanks at the front or in the middle
        // do no harm.
        bool ambiguous;
    } components[] = {
        {L"a.txt.", true}, {L"a.txt ", true}, {L"dir.", true}, {L"dir ", true},  {L"...", true},
        {L" ", true},      {L"a. .", true},   {L"a . ", true}, {L".", false},    {L"..", false},
        {L"", false},      {L".hidden", false}, {L" lead", false}, {L"a.b", false}, {L"a .b", false},
    };
    for (const auto& c : components) {
        EXPECT_EQ(IsAmbiguousNameComponent(c.component), c.ambiguous) << Narrow(c.component);
    }

    const CString base = L"C:\\base\\target\\";
    struct Entry {
        const wchar_t* name;
        bool accepted;
    } entries[] = {
        {L"a.txt.", false},
        {L"a.txt ", false},
        {L"a.txt. . ", false},
        {L"dir./a.txt", false},
        {L"dir \\a.txt", false},
        {L"sub/dir ./x", false},
        {L"dir./", false},
        {L"a/.../b.txt", false},
        {L"a/./b.txt", true},
        {L"a/../b.txt", true},
        {L"a.b/c .d/e.txt", true},
        {L".config/x", true},
    };
    for (const auto& e : entries) {
        CString full, relative, baseFull;
        EXPECT_EQ(ResolveZipTargetPath(base, e.name, full, relative, baseFull), e.accepted) << Narrow(e.name);
        if (!e.accepted) {
            // Refusal leaves no half-built path behind in the output.
            EXPECT_TRUE(full.IsEmpty()) << Narrow(e.name);
        }
    }
}

TEST(ZipEntryName, JoinedPathLimits) {
    CString full, relative, baseFull;
    // A base given with forward slashes or without its separator is the same base.
    EXPECT_TRUE(ResolveZipTargetPath(L"C:/base/target", L"x.txt", full, relative, baseFull));
    EXPECT_EQ(full, L"C:\\base\\target\\x.txt");
    // Target paths are limited to MAX_PATH - 1 characters.
    const CString base = L"C:\\base\\";
    // The base has 8 characters, so with MAX_PATH at 260 the name gets 251 and the full path 259.
    // One more letter makes 260, which is refused.
    CString fits(L'a', MAX_PATH - 1 - base.GetLength());
    EXPECT_TRUE(ResolveZipTargetPath(base, fits, full, relative, baseFull));
    EXPECT_EQ(full.GetLength(), MAX_PATH - 1);
    EXPECT_FALSE(ResolveZipTargetPath(base, fits + L"a", full, relative, baseFull));
    EXPECT_TRUE(full.IsEmpty());
}
