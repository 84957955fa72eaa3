#include <gtest/gtest.h>

#include "shell/app/CommandLine.h"

TEST(ClientCommandLine, Dispatch) {
    struct Case {
        const wchar_t* line;  // as trimmed by the application object
        const wchar_t* gameId;
        const wchar_t* serverId;
        BOOL autoLogin;
        bool show;
        DWORD delayMs;
    } cases[] = {
        {L"", L"", L"", TRUE, true, 0},
        {L"app ss.123.45", L"123", L"45", TRUE, true, 0},
        {L"ss.123.45", L"123", L"45", TRUE, true, 0},  // marker at the first character opens the game too
        {L"app ss.123", L"123", L"", TRUE, true, 0},
        {L"app ss..45", L".45", L"", TRUE, true, 0},    // a "." right after the marker is no separator
        {L"app ss.123.45 extra", L"123", L"45 extra", TRUE, true, 0},
        {L"app ss.", L"", L"", TRUE, true, 0},
        {L"app yy.7.8", L"7", L"8", TRUE, true, 0},
        {L"yy.7.8", L"", L"", TRUE, true, 0},  // "yy." counts only after the first character
        {L"app ss.1.2 yy.3.4", L"1", L"2 yy.3.4", TRUE, true, 0},
        {L"app zz.", L"", L"", TRUE, true, 3000},
        {L"zz.", L"", L"", TRUE, true, 0},
        {L"Auto", L"", L"", FALSE, false, 0},
        {L"auto", L"", L"", TRUE, true, 0},  // exact and case-sensitive
        {L"Auto now", L"", L"", TRUE, true, 0},
        {L"hello", L"", L"", TRUE, true, 0},
    };
    for (const auto& c : cases) {
        ClientStartRequest r = ParseClientCommandLine(c.line);
        EXPECT_EQ(r.gameId, c.gameId) << (const wchar_t*)c.line;
        EXPECT_EQ(r.serverId, c.serverId) << (const wchar_t*)c.line;
        EXPECT_EQ(r.autoLogin, c.autoLogin) << (const wchar_t*)c.line;
        EXPECT_EQ(r.show, c.show) << (const wchar_t*)c.line;
        EXPECT_EQ(r.delayMs, c.delayMs) << (const wchar_t*)c.line;
    }
}

TEST(ClientCommandLine, ForwardedText) {
    struct Case {
        const wchar_t* line;  // untrimmed, as the process received it
        bool forwarded;
        const wchar_t* text;
    } cases[] = {
        {L"app ss.123.45", true, L"123.45"},
        {L"ss.123.45", false, L""},  // marker at the first character: nothing forwarded
        {L" ss.123.45", true, L"123.45"},
        {L"app yy.7.8", true, L"7.8"},
        {L"app ss.123.45 extra ", true, L"123.45 extra "},
        {L"app zz.", false, L""},
        {L"Auto", false, L""},
        {L"", false, L""},
        {L"app ss.", true, L""},
    };
    for (const auto& c : cases) {
        CString text;
        EXPECT_EQ(GetForwardedGameText(c.line, text), c.forwarded) << c.line;
        EXPECT_EQ(text, c.text) << c.line;
    }
}
