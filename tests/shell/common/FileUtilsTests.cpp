/*
 * Checks the file helpers against the running test program, throwaway folders and literal text.
 * The module path found first also serves as the sample for the version queries, so those
 * expectations hold only while the program's own version resource carries the same values. Failed
 * lookups are expected to come back as an empty string or a nonzero result.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include "shell/common/FileUtils.h"
#include "tests/support/TestFolder.h"

TEST(FileUtils, ModuleFolderAndPath) {
    CString dir, path;
    GetModuleDir(dir);
    GetModulePath(path);
    ASSERT_FALSE(dir.IsEmpty());
    // The closing backslash lets a file name be appended directly, as the last check here does.
    EXPECT_EQ(dir[dir.GetLength() - 1], L'\\');
    EXPECT_EQ(path.Left(dir.GetLength()), dir);
    EXPECT_EQ(path.Right(4).MakeLower(), L".exe");
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(FileExists(dir));  // folders count
    EXPECT_FALSE(FileExists(dir + L"no-such-file.txt"));
}

TEST(FileUtils, VersionValueIsCutBeforeItsNote) {
    CString exe;
    GetModulePath(exe);
    // "1.2.3.4 (release build)": the blank before the note stays.
    EXPECT_EQ(GetFileVersionString(exe, L"FileVersion"), L"1.2.3.4 ");
    EXPECT_EQ(GetFileVersionString(exe, L"ProductName"), L"common tests");
    EXPECT_EQ(GetFileVersionString(exe, L"NoSuchValue"), L"");

    // A file without a version resource and a missing file both give the same empty text as an
    // unknown value name, so a caller cannot tell these cases apart.
    TestFolder folder(L"ver");
    WriteBytes(folder / L"plain.txt", "no resource here");
    EXPECT_EQ(GetFileVersionString(folder / L"plain.txt", L"FileVersion"), L"");
    EXPECT_EQ(GetFileVersionString(folder / L"missing.exe", L"FileVersion"), L"");
}

TEST(FileUtils, UrlFileNames) {
    struct Case {
        const wchar_t* url;
        const wchar_t* name;
    } cases[] = {
        {L"http://up.example.test/brvqtd/Velbox_1.0.4.zip", L"Velbox_1.0.4.zip"},
        {L"no-slash.zip", L"no-slash.zip"},
        {L"http://host.test/folder/", L""},
        {L"", L""},
    };
    // Both forms must agree: what follows the last slash is kept, so a URL ending in a slash
    // leaves nothing, and text without a slash stays whole.
    for (const auto& c : cases) {
        EXPECT_EQ(GetUrlFileName(c.url), c.name) << c.url;
        CString inPlace(c.url);
        StripToUrlFileName(inPlace);
        EXPECT_EQ(inPlace, c.name);
    }
}

TEST(FileUtils, FindFileInTreeComparesExactly) {
    TestFolder folder(L"tree");
    ::CreateDirectoryW(folder / L"a", nullptr);
    ::CreateDirectoryW(folder / L"a\\b", nullptr);
    WriteBytes(folder / L"a\\b\\Game.lnk", "x");
    WriteBytes(folder / L"top.txt", "x");
    EXPECT_EQ(FindFileInTree(folder.Path(), folder / L"a\\b\\Game.lnk"), 0);
    EXPECT_EQ(FindFileInTree(folder.Path(), folder / L"top.txt"), 0);
    // Differs from the file on disk only in the case of one letter, which is enough for 1, not
    // found.
    EXPECT_EQ(FindFileInTree(folder.Path(), folder / L"a\\b\\game.lnk"), 1);
    EXPECT_EQ(FindFileInTree(folder.Path(), folder / L"a\\b\\Other.lnk"), 1);
    EXPECT_EQ(FindFileInTree(folder / L"missing", folder / L"top.txt"), 1);
}

TEST(FileUtils, WideToNarrowUsesTheAnsiCodePage) {
    // Starts as true so that the check below proves the call clears the flag when no character was
    // replaced.
    bool used = true;
    EXPECT_EQ(WideToNarrow(L"abc", &used, '?'), "abc");
    EXPECT_FALSE(used);
    // Under code page 936 Chinese text has its GBK bytes.
    EXPECT_EQ(WideToNarrowDefault(L"\u6D4B\u8BD5"), "\xB2\xE2\xCA\xD4");
    // A character the code page lacks becomes the default character.
    EXPECT_EQ(WideToNarrow(L"a\u0E01b", &used, '_'), "a_b");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideToNarrowDefault(L"x\u0E01"), "x_");
    EXPECT_EQ(WideToNarrowDefault(L""), "");
    EXPECT_EQ(WideToNarrowDefault(nullptr), "");
}

TEST(FileUtils, GuidStringIsThirtyTwoUpperHexDigits) {
    CString first, second;
    EXPECT_EQ(NewGuidString(first), 1);
    NewGuidString(second);
    // A GUID has 128 bits at four per digit, hence 32 with no braces or hyphens.
    EXPECT_EQ(first.GetLength(), 32);
    EXPECT_NE(first, second);
    for (int i = 0; i < first.GetLength(); ++i) {
        wchar_t ch = first[i];
        EXPECT_TRUE((ch >= L'0' && ch <= L'9') || (ch >= L'A' && ch <= L'F')) << first.GetString();
    }
}

TEST(FileUtils, SystemQueries) {
    EXPECT_TRUE(Is64BitWindows());  // the tests run the x86_64 build
    // The preset text shows that the call really replaces it with an existing folder.
    CString appData = L"unchanged";
    ASSERT_TRUE(GetSpecialFolder(CSIDL_APPDATA, appData));
    EXPECT_TRUE(FileExists(appData));
    EXPECT_EQ(GetUrlCacheFile(L"http://127.0.0.1:1/never-fetched.txt"), L"");
}
