// The player's command line as the system splits it: the client window's
// handle, then the launch argument cut at its last comma.

#include <gtest/gtest.h>

#include "player/PlayerCommandLine.h"

// Feeds whole command lines through SplitCommandLine and ParsePlayerArguments, then tries
// SplitLaunchArgument, the cut at the last comma, by itself. The first argument after the program
// becomes the window handle and the second becomes URL and flag.
TEST(PlayerCommandLine, ArgumentsGiveHandleUrlAndFlag) {
    const HWND client = reinterpret_cast<HWND>(0x2a0c4);
    struct Case {
        const char* name;
        const wchar_t* line;
        bool shows;
        HWND handle;
        const wchar_t* url;
        const wchar_t* flag;
        bool autoShortcut;
    } cases[] = {
        {"with 0x", L"\"C:\\p\\Velstage.exe\" 0x2a0c4 http://g.cn/?gid=7,1", true, client, L"http://g.cn/?gid=7",
         L"1", true},
        {"without 0x", L"\"C:\\p\\Velstage.exe\" 2A0C4 http://g.cn/?gid=7,0", true, client, L"http://g.cn/?gid=7",
         L"0", false},
        {"not hex", L"Velstage.exe zz http://g.cn/,0", true, nullptr, L"http://g.cn/", L"0", false},
        {"only the handle", L"Velstage.exe 0x2a0c4", true, client, L"", L"", false},
        {"no comma", L"Velstage.exe 0x2a0c4 http://g.cn/", true, client, L"", L"http://g.cn/", false},
        {"commas in the URL", L"Velstage.exe 0x2a0c4 http://g.cn/?a=1,2,3,1", true, client,
         L"http://g.cn/?a=1,2,3", L"1", true},
        {"encoded blank", L"Velstage.exe 0x2a0c4 http://g.cn/a%20b,0", true, client, L"http://g.cn/a%20b", L"0",
         false},
        {"a raw blank cuts the argument", L"Velstage.exe 0x2a0c4 http://g.cn/a b,0", true, client, L"",
         L"http://g.cn/a", false},
        {"no arguments", L"Velstage.exe", false, nullptr, L"", L"", false},
        {"flag other than 1", L"Velstage.exe 0x1 http://g.cn/,10", true, reinterpret_cast<HWND>(1),
         L"http://g.cn/", L"10", false},
    };
    for (const Case& c : cases) {
        PlayerLaunch launch;
        // The result tells whether an argument followed the program name, not whether it was
        // valid: "zz" still returns true, with a null handle.
        EXPECT_EQ(ParsePlayerArguments(SplitCommandLine(c.line), launch), c.shows) << c.name;
        EXPECT_EQ(launch.clientWnd, c.handle) << c.name;
        EXPECT_EQ(launch.url, c.url) << c.name;
        EXPECT_EQ(launch.flag, c.flag) << c.name;
        // Only the exact flag "1" sets this; "10" does not.
        EXPECT_EQ(launch.autoShortcut, c.autoShortcut) << c.name;
    }
}

TEST(PlayerCommandLine, LaunchArgumentSplitsAtTheLastComma) {
    struct Case {
        const wchar_t* argument;
        const wchar_t* url;
        const wchar_t* flag;
    } cases[] = {
        {L"", L"", L""},
        {L",", L"", L""},
        {L"u,1", L"u", L"1"},
        {L"u,v,w,0", L"u,v,w", L"0"},
        {L"u,", L"u", L""},
        {L"u", L"", L"u"},
    };
    for (const Case& c : cases) {
        // Both outputs start with old text, so a split that leaves one unwritten fails, even where
        // the expected part is empty.
        CString url = L"old", flag = L"old";
        SplitLaunchArgument(c.argument, url, flag);
        EXPECT_EQ(url, c.url) << c.argument;
        EXPECT_EQ(flag, c.flag) << c.argument;
    }
}
