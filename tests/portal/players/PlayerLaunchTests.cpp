// What the client hands a player: the command line stays three arguments
// whatever the URL holds, and ends with the first-start flag; a second
// start's ids cannot add fields to the game window page.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <vector>

#include "portal/players/PlayerLaunch.h"

namespace {

// Splits with the system's own parser, so quotes and blanks count as they do for a program that
// reads its arguments this way. If parsing fails the result is empty, and the caller's size check
// reports it.
std::vector<CString> Split(const CString& line) {
    std::vector<CString> words;
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(line, &count);
    for (int i = 0; argv && i < count; ++i) words.push_back(argv[i]);
    // The pointers and their strings share one block, so a single free is enough, and it must come
    // after the words are copied out.
    if (argv) ::LocalFree(argv);
    return words;
}

// The blank in the folder name matters: without quotes around the path, the line would split into
// more than three words.
const wchar_t kPlayer[] = L"C:\\Program Files\\nusk\\Velstage.exe";
// Only a number here, no real window; the second word is expected to spell it as 0x2a0c4.
const HWND kClient = reinterpret_cast<HWND>(0x2a0c4);

}  // namespace

TEST(PlayerLaunch, CommandLineIsThreeArgumentsEndingWithTheFlag) {
    CString longUrl = L"http://g.velgame.cn/?m=game&gid=7&sid=3&pad=";
    while (longUrl.GetLength() < 300) longUrl += L"x";
    // The argument is the encoded URL, a comma, then 1 for a first start or 0 for a later one. A
    // raw blank would split the URL: "a b?x=1 2" alone would make three words.
    struct Case {
        const char* name;
        CString url;
        bool firstStart;
        CString argument;
    } cases[] = {
        {"first start", L"http://g.cn/?gid=7&sid=3", true, L"http://g.cn/?gid=7&sid=3,1"},
        {"later start", L"http://g.cn/?gid=7&sid=3", false, L"http://g.cn/?gid=7&sid=3,0"},
        {"over 260 characters, whole", longUrl, false, longUrl + L",0"},
        {"blank encoded", L"http://g.cn/a b?x=1 2", false, L"http://g.cn/a%20b?x=1%202,0"},
        {"quote encoded", L"http://g.cn/?a=\"x\" --y", false, L"http://g.cn/?a=%22x%22%20--y,0"},
        {"tab encoded", L"http://g.cn/?a=1\t2", false, L"http://g.cn/?a=1%092,0"},
        {"commas kept", L"http://g.cn/?a=1,2", false, L"http://g.cn/?a=1,2,0"},
        {"backslashes before a quote", L"http://g.cn/\\\"x", false, L"http://g.cn/\\%22x,0"},
        {"DEL and C1 controls encoded as UTF-8",
         L"http://g.cn/?a=\x7F\x80\x9F"
         L"b",
         false, L"http://g.cn/?a=%7F%C2%80%C2%9Fb,0"},
    };
    for (const Case& c : cases) {
        const CString line = ComposePlayerCommandLine(kPlayer, kClient, c.url, c.firstStart);
        const std::vector<CString> words = Split(line);
        // Stops the test here, since the checks below index three words.
        ASSERT_EQ(words.size(), 3u) << c.name << ": " << line.str().size();
        EXPECT_EQ(words[0], kPlayer) << c.name;
        EXPECT_EQ(words[1], L"0x2a0c4") << c.name;
        EXPECT_EQ(words[2], c.argument) << c.name;
        EXPECT_EQ(ComposeLaunchArgument(c.url, c.firstStart), c.argument) << c.name;
    }
    // Proves that the long case really passes 260 characters.
    EXPECT_GT(ComposePlayerCommandLine(kPlayer, kClient, longUrl, false).GetLength(), 260);
}

// An id stays inside its own field: in "7&sid=9" the & becomes %26 and the = becomes %3D, so no
// second sid appears. U+6E38 is encoded as its three UTF-8 bytes, and an empty id keeps its empty
// field.
TEST(PlayerLaunch, GameWindowUrlEncodesTheIds) {
    struct Case {
        const wchar_t* gameId;
        const wchar_t* serverId;
        const wchar_t* query;
    } cases[] = {
        {L"7", L"3", L"gid=7&sid=3"},
        {L"", L"73", L"gid=&sid=73"},
        {L"7&sid=9", L"3", L"gid=7%26sid%3D9&sid=3"},
        {L"7", L"3 #x", L"gid=7&sid=3%20%23x"},
        {L"\u6e38", L"a-b_c.d~", L"gid=%E6%B8%B8&sid=a-b_c.d~"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameWindowUrl(L"http://127.0.0.1:8080", c.gameId, c.serverId),
                  CString(L"http://127.0.0.1:8080/?m=game&c=index&a=gamewin&frame=nuskbox&") + c.query)
            << c.query;
    }
}
