/*
 * Checks that host addresses and keys are read from an ini file and fall back to defaults when a
 * value is absent, and for hosts also when it is malformed. Values are written with the Windows
 * profile functions into a test folder and read back through the settings functions. The last test
 * uses the program's own settings path instead.
 */
#include <gtest/gtest.h>

#include "shell/common/Settings.h"
#include "tests/support/TestFolder.h"

TEST(Settings, HostBasesComeFromSectionHostsWithDefaults) {
    TestFolder folder(L"hosts");
    CString ini = folder / L"Config.ini";
    // No file: every role has its default.
    for (const wchar_t* role : {HostRole::kPortal, HostRole::kClient, HostRole::kPay, HostRole::kStats,
                                HostRole::kUpdate, HostRole::kAds, HostRole::kForum}) {
        CString base = ReadHostBase(ini, role);
        // Comparing with DefaultHostBase alone would also pass if both were empty, as they are for
        // an unknown role.
        EXPECT_TRUE(IsValidHostBase(base)) << base.GetString();
        EXPECT_EQ(base, DefaultHostBase(role));
    }
    struct Case {
        const wchar_t* value;
        const wchar_t* expected;  // null: the default
    } cases[] = {
        {L"http://127.0.0.1:40123", L"http://127.0.0.1:40123"},
        {L"https://up.example.test", L"https://up.example.test"},
        {L"http://127.0.0.1:40123/", L"http://127.0.0.1:40123"},
        {L"  http://host.test  ", L"http://host.test"},
        {L"ftp://host.test", nullptr},
        {L"http://", nullptr},
        {L"http://host.test/path", nullptr},
        {L"http://user@host.test", nullptr},
        {L"host.test", nullptr},
        {L"", nullptr},
    };
    // Each case overwrites the same key, so a refused value must give the default and not the
    // value of the case before. The empty case leaves the key present with nothing in it.
    for (const auto& c : cases) {
        ::WritePrivateProfileStringW(L"hosts", L"update", c.value, ini);
        CString expected = c.expected ? CString(c.expected) : DefaultHostBase(HostRole::kUpdate);
        EXPECT_EQ(ReadHostBase(ini, HostRole::kUpdate), expected) << c.value;
    }
    // Roles are told apart.
    ::WritePrivateProfileStringW(L"hosts", L"portal", L"http://127.0.0.1:1", ini);
    ::WritePrivateProfileStringW(L"hosts", L"pay", L"http://127.0.0.1:2", ini);
    // The bases differ only in the port, 1 or 2, so mixed-up roles would show.
    EXPECT_EQ(ReadHostBase(ini, HostRole::kPortal), L"http://127.0.0.1:1");
    EXPECT_EQ(ReadHostBase(ini, HostRole::kPay), L"http://127.0.0.1:2");
    EXPECT_EQ(DefaultHostBase(L"unknown"), L"");
}

TEST(Settings, KeysFallBackToTheirDefaults) {
    TestFolder folder(L"keys");
    CString ini = folder / L"Config.ini";
    EXPECT_EQ(ReadKeySetting(ini, L"sign", L"built-in"), L"built-in");
    ::WritePrivateProfileStringW(L"keys", L"sign", L"other", ini);
    // A stored value wins over the default passed in.
    EXPECT_EQ(ReadKeySetting(ini, L"sign", L"built-in"), L"other");
}

TEST(Settings, ProgramFolderSettingsFile) {
    CString path = GetConfigIniPath();
    // The backslash, "bin", another backslash and "Config.ini" make 15 characters.
    EXPECT_EQ(path.Right(15), L"\\bin\\Config.ini");
    // Greater than 0, not just found: at index 0 there would be no host before the path.
    EXPECT_TRUE(GetHostUrl(HostRole::kUpdate, L"/brvqtd/start.ini").Find(L"/brvqtd/start.ini") > 0);
}
