// The main window's keys of section "main" and the channel pair.

#include <gtest/gtest.h>

#include "shell/settings/MainSettings.h"
#include "tests/support/TestFolder.h"

// Checks how the channel pair is split out of an installer's file name and how the main settings
// are loaded from an INI file. The split drops what follows the last dot, then cuts at the first
// underscore: the text before it becomes uid, the text after it suid. Loading splits the filename
// value only when the file holds no uid, and writes the pair back only when the new uid is not
// empty. After that the filename key holds suid, which later loads take as it stands.
TEST(SplitChannelName, InstallerFileNames) {
    const struct {
        const wchar_t* fileName;
        const wchar_t* uid;
        const wchar_t* suid;
    } cases[] = {
        {L"setup_12_3.exe", L"setup", L"12_3"}, {L"nochannel", L"nochannel", L""},
        {L"a_b_c.exe", L"a", L"b_c"},           {L"plain.exe", L"plain", L""},
        {L"v1.2_x.exe", L"v1.2", L"x"},         {L"x.y_z", L"x", L""},
        {L"_lead.exe", L"", L"lead"},           {L"", L"", L""},
    };
    // The row x.y_z fixes the order of the two cuts: the last dot goes first and leaves x, which
    // has no underscore any more, so suid is empty.
    for (const auto& c : cases) {
        CString suid = c.fileName;
        // Preset so that a call which leaves uid untouched fails, even in the rows that expect an
        // empty one.
        CString uid = L"old";
        SplitChannelName(suid, uid);
        EXPECT_EQ(uid, c.uid) << c.fileName;
        EXPECT_EQ(suid, c.suid) << c.fileName;
    }
}

TEST(SplitChannelName, AnEmptyUidIsNeverStored) {
    const struct {
        const wchar_t* fileName;
        bool stored;
        const wchar_t* uid;
        const wchar_t* suid;
    } cases[] = {
        {L"setup_12_3.exe", true, L"setup", L"12_3"},
        {L"nochannel", true, L"nochannel", L""},
        {L"_x.exe", false, L"", L"x"},
        {L"_", false, L"", L""},
        {L"_a_b", false, L"", L"a_b"},
        {L".exe", false, L"", L""},
        {L"", false, L"", L""},
        {L"x", true, L"x", L""},
    };
    for (const auto& c : cases) {
        CString suid = c.fileName;
        CString uid = L"old";
        // False means only that the pair must not be written; both strings are still set, as _a_b
        // shows with an empty uid and suid a_b.
        EXPECT_EQ(SplitChannelForStoring(suid, uid), c.stored) << c.fileName;
        EXPECT_EQ(uid, c.uid) << c.fileName;
        EXPECT_EQ(suid, c.suid) << c.fileName;
    }
}

// Every start must report the channel the first one reported.
TEST(MainSettings, InstallerNameWithoutUidGivesTheSameChannelEveryStart) {
    TestFolder folder(L"main");
    CString path = folder / L"Config.ini";
    ASSERT_TRUE(WriteBytes(path, "[main]\r\nfilename=_x.exe\r\n"));
    const std::string before = ReadBytes(path);
    // Two rounds are needed to see a wrong write. If the first load stored x under filename, the
    // second would split x into uid x and an empty suid.
    for (int start = 0; start < 2; ++start) {
        MainSettings s = LoadMainSettings(CIniFile(path));
        EXPECT_EQ(s.uid, L"") << "start " << start;
        EXPECT_EQ(s.suid, L"x") << "start " << start;
        EXPECT_EQ(ReadBytes(path), before) << "start " << start;
    }
}

TEST(MainSettings, DefaultsWithoutAFileAndTheChannelWrittenBack) {
    TestFolder folder(L"main");
    CIniFile ini(folder / L"Config.ini");
    MainSettings s = LoadMainSettings(ini);
    EXPECT_EQ(s.closeType, 0);
    EXPECT_EQ(s.num, 0);
    EXPECT_EQ(s.tipPc, 1);
    EXPECT_EQ(s.tipFlash, 1);
    EXPECT_EQ(s.runKeyName, L"tovr");
    EXPECT_EQ(s.userName, L"");
    EXPECT_EQ(s.uid, L"nochannel");
    EXPECT_EQ(s.suid, L"");
    EXPECT_EQ(ini.ReadString(L"uid", L"-"), L"nochannel");
    // The fallback "-" tells a missing key from an empty one: the load did write filename, with
    // nothing in it.
    EXPECT_EQ(ini.ReadString(L"filename", L"-"), L"");
}

TEST(MainSettings, ChannelFromTheInstallerName) {
    TestFolder folder(L"main");
    CIniFile ini(folder / L"Config.ini");
    ini.WriteString(L"filename", L"setup_12_3.exe");
    MainSettings s = LoadMainSettings(ini);
    EXPECT_EQ(s.uid, L"setup");
    EXPECT_EQ(s.suid, L"12_3");
    EXPECT_EQ(ini.ReadString(L"uid", L"-"), L"setup");
    EXPECT_EQ(ini.ReadString(L"filename", L"-"), L"12_3");
}

TEST(MainSettings, PresentUidLeavesTheFileAlone) {
    TestFolder folder(L"main");
    CString path = folder / L"Config.ini";
    // Each value here differs from its default, so a key that is not read shows up in the checks
    // below.
    ASSERT_TRUE(
        WriteBytes(path,
                   "[main]\r\nuid=chan\r\nfilename=setup_1_2.exe\r\nCloseType=1\r\nnum=5\r\ntippc=0\r\n"
                   "tipflash=0\r\nkey=velrun\r\nusername=someone\r\n"));
    std::string before = ReadBytes(path);
    MainSettings s = LoadMainSettings(CIniFile(path));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(s.uid, L"chan");
    // With a uid present, filename counts as an already stored suid and is not split, so even the
    // extension stays.
    EXPECT_EQ(s.suid, L"setup_1_2.exe");
    EXPECT_EQ(s.closeType, 1);
    EXPECT_EQ(s.num, 5);
    EXPECT_EQ(s.tipPc, 0);
    EXPECT_EQ(s.tipFlash, 0);
    EXPECT_EQ(s.runKeyName, L"velrun");
    EXPECT_EQ(s.userName, L"someone");
}
