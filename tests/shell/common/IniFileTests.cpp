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
