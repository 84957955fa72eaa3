#include <gtest/gtest.h>

#include "shell/common/IniFile.h"
#include "tests/support/TestFolder.h"

TEST(IniFile, EmptyPathSwitchesTheAccessorOff) {
    CIniFile ini;
    EXPECT_EQ(ini.ReadInt(L"CloseType", 0), -1);
    EXPECT_EQ(ini.ReadInt(L"tippc", 1), -1);
    EXPECT_EQ(ini.ReadString(L"key", L"tovr"), L"");
    ini.WriteString(L"key", L"value");  // nothing happens
    ini.WriteInt(L"num", 3);
}

TEST(IniFile, ReadsAndWritesSectionMain) {
    TestFolder folder(L"ini");
    CIniFile ini(folder / L"Config.ini");
    EXPECT_EQ(ini.ReadInt(L"num", 0), 0);
    EXPECT_EQ(ini.ReadString(L"key", L"tovr"), L"tovr");
    ini.WriteInt(L"num", -12);
    ini.WriteString(L"username", L"\u73A9\u5BB6");
    EXPECT_EQ(ini.ReadInt(L"num", 0), -12);
    EXPECT_EQ(ini.ReadString(L"username", L""), L"\u73A9\u5BB6");
    // The updater writes the same section as "Main".
    ::WritePrivateProfileStringW(L"Main", L"ver", L"1.0.4.0", folder / L"Config.ini");
    EXPECT_EQ(ini.ReadString(L"ver", L""), L"1.0.4.0");
    std::string bytes = ReadBytes(folder / L"Config.ini");
    EXPECT_NE(bytes.find("num=-12"), std::string::npos);
}

TEST(IniFile, LongValuesComeBackCutTo259Characters) {
    TestFolder folder(L"ini");
    CIniFile ini(folder / L"Config.ini");
    CString longValue(L'a', 300);
    ini.WriteString(L"uid", longValue);
    EXPECT_EQ(ini.ReadString(L"uid", L"").GetLength(), 259);
}

// A write would rewrite the whole file in the profile functions' encoding:
// a file that is not such text keeps every byte; text files take the write.
TEST(IniFile, WritesLeaveAFileThatIsNotTextAlone) {
    TestFolder folder(L"ini");
    const CString path = folder / L"Config.ini";
    const struct {
        const char* what;
        std::string bytes;
        bool written;
    } cases[] = {
        {"NUL bytes", std::string("[main]\r\nuid=a\0b\r\n", 17), false},
        {"odd-length UTF-16", std::string("\xFF\xFE[\0m\0", 5), false},
        {"invalid UTF-8 after its mark", std::string("\xEF\xBB\xBF[main]\r\nx=\xC3\x28\r\n"), false},
        {"plain text", std::string("[main]\r\nnum=5\r\n"), true},
        {"UTF-8 with its mark", std::string("\xEF\xBB\xBF[main]\r\nnum=5\r\n"), true},
        {"empty", std::string(), true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        CIniFile(path).WriteString(L"uid", L"chan");
        std::string after = ReadBytes(path);
        if (c.written) {
            EXPECT_EQ(CIniFile(path).ReadString(L"uid", L"-"), L"chan") << c.what;
        } else {
            EXPECT_EQ(after, c.bytes) << c.what;
        }
    }
}

// What a value comes back as once stored: the blanks around it and one pair
// of quotes around the rest are gone, and only 259 characters return. A
// value read back must be compared with this form.
TEST(IniFile, StoredFormIsWhatComesBackAfterAWrite) {
    TestFolder folder(L"ini");
    CIniFile ini(folder / L"Config.ini");
    const CString many(L'a', 300);
    const struct {
        const wchar_t* what;
        CString value;
        const wchar_t* stored;  // nullptr: not spelled out here
    } cases[] = {
        {L"plain", L"7&g=2", L"7&g=2"},
        {L"leading blanks", L"  lead", L"lead"},
        {L"trailing blanks", L"trail  ", L"trail"},
        {L"a leading tab", L"\ttab", L"tab"},
        {L"double quotes", L"\"quoted\"", L"quoted"},
        {L"single quotes", L"'single'", L"single"},
        {L"quotes inside blanks", L"  \"both\" ", L"both"},
        {L"blanks inside quotes", L"\" inner \"", L" inner "},
        {L"two pairs of quotes", L"\"\"twice\"\"", L"\"twice\""},
        {L"one quote", L"\"open", L"\"open"},
        {L"quotes that differ", L"'mixed\"", L"'mixed\""},
        {L"only quotes", L"\"\"", L""},
        {L"a lone quote", L"\"", L"\""},
        {L"quotes within", L"a\"b\"c", L"a\"b\"c"},
        {L"300 characters", many, nullptr},
        {L"300 characters in quotes", L"\"" + many + L"\"", nullptr},
    };
    for (const auto& c : cases) {
        ini.WriteString(L"Number", c.value);
        EXPECT_EQ(ini.ReadString(L"Number", L"-"), CIniFile::StoredForm(c.value)) << c.what;
        if (c.stored) {
            EXPECT_EQ(CIniFile::StoredForm(c.value), c.stored) << c.what;
        }
    }
    EXPECT_EQ(CIniFile::StoredForm(many), many.Left(259));
}
