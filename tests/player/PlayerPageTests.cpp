// What the player makes of its game page: the span's fields, the tab title,
// the span it picks, the pay page and the minute counter.

#include <gtest/gtest.h>

#include "player/PlayerPage.h"
#include "shell/common/PortalUrl.h"

// Follows the page's data from the span text to its uses: the text is cut at commas into fields,
// which then give the tab title and the pay page's query. The span choice, the pay host test and
// the minute counter are checked separately, on plain values.
TEST(PlayerPage, FieldsFromTheSpanText) {
    struct Case {
        const char* name;
        const wchar_t* text;
        PlayerPageInfo info;
        const wchar_t* title;
    } cases[] = {
        {"nine values", L"7,Dragon,3,S3,http://i/i.ico,f,77,card,extra",
         {L"7", L"Dragon", L"3", L"S3", L"http://i/i.ico", L"f", L"77", L"card,extra"}, L"Dragon-3\u670d"},
        {"eight values", L"7,Dragon,3,S3,icon,f,77,card",
         {L"7", L"Dragon", L"3", L"S3", L"icon", L"f", L"77", L"card"}, L"Dragon-3\u670d"},
        {"seven commas, empty fields", L",,,,,,,", {}, L"-\u670d"},
        {"no comma", L"lonely", {L"", L"", L"", L"", L"", L"", L"", L"lonely"}, L"-\u670d"},
        {"three commas", L"7,Dragon,3,rest",
         {L"7", L"Dragon", L"3", L"", L"", L"", L"", L"rest"}, L"Dragon-3\u670d"},
        {"empty", L"", {}, L"-\u670d"},
    };
    for (const Case& c : cases) {
        // Only the first seven commas cut, so "card,extra" stays one piece. With fewer commas the
        // fields fill from the front and the text after the last comma goes to none of those
        // compared below: "7,Dragon,3,rest" leaves serverName empty.
        const PlayerPageInfo info = ParsePlayerPageInfo(c.text);
        EXPECT_EQ(info.gameId, c.info.gameId) << c.name;
        EXPECT_EQ(info.gameName, c.info.gameName) << c.name;
        EXPECT_EQ(info.serverId, c.info.serverId) << c.name;
        EXPECT_EQ(info.serverName, c.info.serverName) << c.name;
        EXPECT_EQ(info.iconUrl, c.info.iconUrl) << c.name;
        EXPECT_EQ(info.payGameId, c.info.payGameId) << c.name;
        EXPECT_EQ(info.cardFid, c.info.cardFid) << c.name;
        // The title joins the game's name and the server's id, not its name, so missing fields
        // still leave the dash and the suffix.
        EXPECT_EQ(PlayerTabTitle(info), c.title) << c.name;
    }
}

TEST(PlayerPage, TheFirstSpanNamedExactly) {
    EXPECT_EQ(FindPlayerInfoSpan({}), -1);
    // The name match is case-sensitive and covers the whole name, so a longer name is no match
    // either.
    EXPECT_EQ(FindPlayerInfoSpan({{L"ApiNuskBox", L"a"}, {L"", L"b"}, {L"apinuskbox2", L"c"}}), -1);
    // The result is a zero-based index, and the earlier of two matches wins.
    EXPECT_EQ(FindPlayerInfoSpan({{L"x", L"a"}, {L"apinuskbox", L"first"}, {L"apinuskbox", L"second"}}), 1);
}

TEST(PlayerPage, PayPageAndPayHostUrls) {
    PlayerPageInfo info;
    EXPECT_EQ(PayPageUrl(L"http://pay.cn", info), L"http://pay.cn/?ml_pay=nuskbox&g=&s=");
    info.payGameId = L"77";
    info.serverId = L"3";
    EXPECT_EQ(PayPageUrl(L"http://pay.cn", info), L"http://pay.cn/?ml_pay=nuskbox&g=77&s=3");
    // A page's fields go in as values: they add no fields and break nothing.
    info.payGameId = L"7&s=9";
    info.serverId = L"3\" x#\u738B";
    // Reserved characters are percent-encoded, and others as their UTF-8 bytes: U+738B becomes
    // %E7%8E%8B.
    EXPECT_EQ(PayPageUrl(L"http://pay.cn", info), L"http://pay.cn/?ml_pay=nuskbox&g=7%26s%3D9&s=3%22%20x%23%E7%8E%8B");

    EXPECT_TRUE(IsPayHostGameUrl(L"http://pay.cn/?g=1", L"pay.cn"));
    EXPECT_FALSE(IsPayHostGameUrl(L"pay.cn/?g=1", L"pay.cn")) << "at index 0: passed on unchanged";
    // The host alone is not enough; the URL must also carry the g field.
    EXPECT_FALSE(IsPayHostGameUrl(L"http://pay.cn/?s=1", L"pay.cn"));
    EXPECT_FALSE(IsPayHostGameUrl(L"http://other.cn/?g=1", L"pay.cn"));
    EXPECT_FALSE(IsPayHostGameUrl(L"http://pay.cn/?g=1", L""));
}

TEST(PlayerPage, MinutesPlayedWrapToThirtyOne) {
    EXPECT_EQ(NextMinutesPlayed(0), 1);
    EXPECT_EQ(NextMinutesPlayed(29), 30);
    EXPECT_EQ(NextMinutesPlayed(9999), 10000);
    // The count after 10000 is 31, so the wrap never gives 1 to 30 again.
    EXPECT_EQ(NextMinutesPlayed(10000), 31);
    EXPECT_EQ(NextMinutesPlayed(31), 32);
}
