// The newbie card's request, reply and pop-up placement, and the names of
// the desktop shortcut and its icon: tables over plain values.

#include <gtest/gtest.h>

#include "player/Message.h"
#include "player/NewbieCard.h"
#include "player/ShortcutNames.h"
#include "shell/common/InputRules.h"
#include "shell/common/Md5.h"
#include "shell/common/Shortcut.h"

// Runs each reply through NormalizeCardReply and then ClassifyCardReply. Normalizing drops a
// trailing line end and turns a reply that can't be a card number (empty, over 64 characters, a
// blank or control character inside) into "-1". Classing then takes "-2" as all given out and "-1"
// and "-4" as refusals; "-3" has no special meaning and counts as a card.
TEST(NewbieCard, RepliesAndWhatTheCardShows) {
    struct Case {
        const char* name;
        const wchar_t* reply;
        const wchar_t* normalized;
        CardOutcome outcome;
    } cases[] = {
        {"a card number", L"ABC-123", L"ABC-123", CardOutcome::kGranted},
        {"refused", L"-1", L"-1", CardOutcome::kFailed},
        {"all given out, with a line end", L"-2\r\n", L"-2", CardOutcome::kGone},
        {"all given out, LF", L"-2\n", L"-2", CardOutcome::kGone},
        {"other refusal", L"-4", L"-4", CardOutcome::kFailed},
        {"empty", L"", L"-1", CardOutcome::kFailed},
        {"an HTML page", L"<html><body>Server error</body></html>", L"-1", CardOutcome::kFailed},
        {"a blank inside", L"AB 12", L"-1", CardOutcome::kFailed},
        {"a control character", L"AB\t12", L"-1", CardOutcome::kFailed},
        // Blanks of every kind the address rule knows, alone or inside.
        {"a no-break space", L"\u00A0", L"-1", CardOutcome::kFailed},
        {"a line separator", L"\u2028", L"-1", CardOutcome::kFailed},
        {"a narrow no-break space", L"AB\u202F12", L"-1", CardOutcome::kFailed},
        {"an ogham space mark", L"\u1680", L"-1", CardOutcome::kFailed},
        {"an em space", L"AB\u200312", L"-1", CardOutcome::kFailed},
        {"a C1 control", L"AB\x85"
                         L"12",
         L"-1", CardOutcome::kFailed},
        {"64 characters", L"0123456789012345678901234567890123456789012345678901234567890123",
         L"0123456789012345678901234567890123456789012345678901234567890123", CardOutcome::kGranted},
        {"65 characters", L"01234567890123456789012345678901234567890123456789012345678901234", L"-1",
         CardOutcome::kFailed},
        {"-3 is a number to the portal's eyes", L"-3", L"-3", CardOutcome::kGranted},
    };
    for (const Case& c : cases) {
        const CString normalized = NormalizeCardReply(c.reply);
        EXPECT_EQ(normalized, c.normalized) << c.name;
        EXPECT_EQ(ClassifyCardReply(normalized), c.outcome) << c.name;
    }
}

// The ids are percent-encoded as UTF-8, with letters, digits and "-_.~" left as they are, so
// "1&x=2" stays one value, "1%26x%3D2", and can't add a parameter. The time follows a second "?"
// with no name of its own.
TEST(NewbieCard, RequestAndInstructionsAddresses) {
    const CString portal = L"http://127.0.0.1:40123";
    struct Case {
        const char* name;
        const wchar_t* gameId;
        const wchar_t* cardFid;
        // Cut to a signed 32-bit number in the address: 2147483653 gives 2147483653 - 4294967296 =
        // -2147483643, while 4294967305 wraps to 9.
        int64_t now;
        const wchar_t* url;
    } cases[] = {
        {"plain ids", L"7", L"12", 1700000000,
         L"http://127.0.0.1:40123/?m=boxnusk&c=client&a=getNewCard&g_id=7&f_id=12?1700000000"},
        {"past 2038: the low 32 bits, signed", L"7", L"12", 2147483648LL + 5,
         L"http://127.0.0.1:40123/?m=boxnusk&c=client&a=getNewCard&g_id=7&f_id=12?-2147483643"},
        {"past 2106: the low 32 bits again", L"7", L"12", 4294967296LL + 9,
         L"http://127.0.0.1:40123/?m=boxnusk&c=client&a=getNewCard&g_id=7&f_id=12?9"},
        {"an id that would add a parameter", L"1&x=2", L"a,b", 5,
         L"http://127.0.0.1:40123/?m=boxnusk&c=client&a=getNewCard&g_id=1%26x%3D2&f_id=a%2Cb?5"},
        {"Chinese", L"\u4e2d", L"-_.~", 5,
         L"http://127.0.0.1:40123/?m=boxnusk&c=client&a=getNewCard&g_id=%E4%B8%AD&f_id=-_.~?5"},
        {"empty ids", L"", L"", 0, L"http://127.0.0.1:40123/?m=boxnusk&c=client&a=getNewCard&g_id=&f_id=?0"},
    };
    for (const Case& c : cases) EXPECT_EQ(NewbieCardUrl(portal, c.gameId, c.cardFid, c.now), c.url) << c.name;

    EXPECT_EQ(CardInstructionsUrl(L"http://c", L"7"), L"http://c/client/card/?&gid=7");
    EXPECT_EQ(CardInstructionsUrl(L"http://c", L"1&x=2"), L"http://c/client/card/?&gid=1%26x%3D2");
    EXPECT_EQ(CardInstructionsUrl(L"http://c", L"\u4e2d"), L"http://c/client/card/?&gid=%E4%B8%AD");
}

// The corner is the parent's corner plus half the difference in size, per axis. In the first row
// (1028 - 260) / 2 = 384 and (607 - 140) / 2 = 233. Division truncates toward zero: a difference
// of -1 gives 0, where rounding down would give -1 and move the pop-up a pixel. Nothing is clamped
// to the screen, so a parent off its left gives a negative corner.
TEST(NewbieCard, PopUpsCentreOverTheirParent) {
    struct Case {
        const char* name;
        RECT parent;
        int width, height;
        POINT corner;
    } cases[] = {
        {"inside", {100, 50, 1128, 657}, 260, 140, {100 + 384, 50 + 233}},
        {"odd difference truncates", {0, 0, 301, 181}, 300, 180, {0, 0}},
        {"larger than the parent: negative offsets", {10, 10, 210, 110}, 300, 180, {10 - 50, 10 - 40}},
        {"odd and negative: toward zero", {0, 0, 299, 179}, 300, 180, {0, 0}},
        {"parent off the screen's left", {-500, -20, -100, 180}, 260, 140, {-500 + 70, -20 + 30}},
    };
    for (const Case& c : cases) {
        const POINT corner = CentreOver(c.parent, c.width, c.height);
        EXPECT_EQ(corner.x, c.corner.x) << c.name;
        EXPECT_EQ(corner.y, c.corner.y) << c.name;
    }
}

// Pins the pixel layouts that the window tests click and probe with numbers of their own, so a
// moved button has to change in both places. The close box is 30 by 30, one pixel in from the
// right edge: 229 to 259 in the 260 wide tip, 269 to 299 in the 300 wide card.
TEST(PlayerMessage, LayoutsByStyle) {
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    // Marks a part the style doesn't show. The rectangle is empty, so a PtInRect test can't hit
    // it.
    const RECT hidden = {-1, -1, -1, -1};
    const MessageLayout tip = LayoutMessage(kStyleTip, CardOutcome::kFailed);
    EXPECT_EQ(tip.width, 260);
    EXPECT_EQ(tip.height, 140);
    EXPECT_TRUE(same(tip.close, {229, 1, 259, 31}));
    EXPECT_TRUE(same(tip.button1, {80, 105, 169, 131}));
    EXPECT_TRUE(same(tip.copy, hidden) && same(tip.link, hidden) && same(tip.button2, hidden));
    EXPECT_STREQ(tip.buttonImage, L"btnno.png");

    const MessageLayout refused = LayoutMessage(kStyleCard, CardOutcome::kGone);
    EXPECT_EQ(refused.width, 300);
    EXPECT_EQ(refused.height, 180);
    EXPECT_TRUE(same(refused.button1, {110, 117, 199, 143}));
    EXPECT_TRUE(same(refused.copy, hidden) && same(refused.link, hidden));

    const MessageLayout granted = LayoutMessage(kStyleCard, CardOutcome::kGranted);
    EXPECT_TRUE(same(granted.close, {269, 1, 299, 31}));
    EXPECT_TRUE(same(granted.button1, {179, 123, 268, 149}));
    // 25 pixels high against 26 for button1, in line with the row steps at which the window tests
    // find the hover faces in btnyes.png and btnno.png.
    EXPECT_TRUE(same(granted.copy, {50, 123, 139, 148}));
    EXPECT_TRUE(same(granted.link, {80, 50, 169, 70}));

    const MessageLayout question = LayoutMessage(kStyleQuestion, CardOutcome::kFailed);
    EXPECT_TRUE(same(question.button1, {50, 100, 139, 126}));
    EXPECT_TRUE(same(question.button2, {159, 100, 248, 126}));
    EXPECT_STREQ(question.buttonImage, L"btn.png");
}

// The part after the last "/" is kept as the file name if it is plain on Windows; otherwise the
// name is made from the URL's MD5. A backslash has to be refused because it doesn't end a part
// here: "..\..\version.dll" arrives whole and would lead out of the icon's folder. Device names
// are refused in either letter case, with or without an extension.
TEST(ShortcutNames, IconFileNames) {
    CMd5A md5;
    struct Case {
        const char* name;
        CString url;
        CString file;  // empty: MD5 of the URL + ".ico"
    } cases[] = {
        {"plain", L"http://i.cn/icons/game7.ico", L"game7.ico"},
        {"no slash", L"game7.ico", L"game7.ico"},
        {"a library beside the program", L"http://i.cn/..\\..\\version.dll", L""},
        {"backslash alone", L"http://i.cn/a\\b.ico", L""},
        {"a drive or stream", L"http://i.cn/a:b", L""},
        {"a device name", L"http://i.cn/CON", L""},
        {"a device name with an extension", L"http://i.cn/nul.ico", L""},
        {"port zero", L"http://i.cn/icons/LPT0.ico", L""},
        {"a port with a superscript digit", L"http://i.cn/icons/COM\u00B9.ico", L""},
        {"a device name in other letters", L"http://i.cn/icons/cOm\u00B3", L""},
        {"half a surrogate pair", CString(L"http://i.cn/icons/a\xD83D.ico"), L""},
        {"empty name (URL ends with /)", L"http://i.cn/icons/", L""},
        {"empty URL", L"", L""},
        {"300 characters", L"http://i.cn/" + CString(L'a', 296) + L".ico", L""},
        {"100 characters", L"http://i.cn/" + CString(L'a', 96) + L".ico", CString(L'a', 96) + L".ico"},
        {"a query", L"http://i.cn/i.ico?v=2", L""},
        {"a control character", L"http://i.cn/a\x01.ico", L""},
        {"trailing dot", L"http://i.cn/icon.", L""},
        {"Chinese kept", L"http://i.cn/\u56fe\u6807.ico", L"\u56fe\u6807.ico"},
    };
    for (const Case& c : cases) {
        // The hash is of the whole URL, not of the refused name, so two addresses that both end in
        // "/" still get different files.
        const CString expected = c.file.IsEmpty() ? md5.GetMD5(c.url) + L".ico" : c.file;
        EXPECT_EQ(IconFileName(c.url), expected) << c.name;
    }
}

// The name is game, "-" and server, cleaned, then ".lnk". A refused character becomes "_", dots
// and blanks at the end go, and a name that starts with a dot or has a device name before its
// first dot gets "_" in front. So ".." and ".." join to "..-..", lose the last two dots and become
// "_..-.lnk".
TEST(ShortcutNames, ShortcutFileNames) {
    const int folder = 30;  // "C:\users\Public\Desktop" and a little more
    struct Case {
        const char* name;
        CString game, server;
        CString file;
    } cases[] = {
        {"plain", L"Dragon", L"S3", L"Dragon-S3.lnk"},
        {"Chinese kept", L"\u9f99\u57ce", L"\u53cc\u7ebf1\u670d", L"\u9f99\u57ce-\u53cc\u7ebf1\u670d.lnk"},
        {"both separators", L"..\\..\\evil", L"a/b", L"_.._.._evil-a_b.lnk"},
        {"dots alone", L"..", L"..", L"_..-.lnk"},
        {"refused characters", L"a*?<>|b", L"c:\"d", L"a_____b-c__d.lnk"},
        {"a control character",
         L"a\x07"
         L"b",
         L"c\x1f", L"a_b-c_.lnk"},
        {"a device name before the first dot", L"CON.x", L"S", L"_CON.x-S.lnk"},
        {"a port with a superscript digit", L"COM\u00B9.x", L"S", L"_COM\u00B9.x-S.lnk"},
        {"port zero", L"lpt0.x", L"S", L"_lpt0.x-S.lnk"},
        {"a device name with blanks before the dot", L"lpt1 .x", L"", L"_lpt1 .x-.lnk"},
        {"not a device name", L"CONSOLE", L"S", L"CONSOLE-S.lnk"},
        {"trailing dots and blanks", L"Dragon", L"S3. . ", L"Dragon-S3.lnk"},
        {"empty names (no page read)", L"", L"", L"-.lnk"},
        // Half a pair is no character: it goes like a refused one, a whole pair stays.
        {"a lone surrogate", L"", CString(L"\xDF67"), L"-_.lnk"},
        {"halves around a pair", CString(L"\xD83D" L"a\U0001F600"), CString(L"b\xDE00"),
         L"_a\U0001F600-b_.lnk"},
    };
    for (const Case& c : cases) {
        const CString file = ShortcutFileName(c.game, c.server, folder);
        EXPECT_EQ(file, c.file) << c.name;
        // The name is one the shortcut writer takes.
        EXPECT_TRUE(IsPlainShortcutName(file)) << c.name;
    }

    // 300 characters: cut so that folder, backslash and name stay under MAX_PATH.
    const CString longName = ShortcutFileName(CString(L'x', 300), L"S", folder);
    // MAX_PATH counts the ending null, so the path may have 259 characters: 30 for the folder, 1
    // for the backslash and 228 for the name, 224 of them before ".lnk".
    EXPECT_EQ(folder + 1 + longName.GetLength(), MAX_PATH - 1);
    EXPECT_EQ(longName.Right(4), L".lnk");
    // A cut never leaves half of a surrogate pair, nor a trailing dot.
    CString pairs;
    for (int i = 0; i < 150; ++i) pairs += L"\U0001F600";
    // One more folder character makes the room odd: 259 - 31 - 1 - 4 = 223 units, which would end
    // inside the 112th pair. With folder alone the room is 224, and the cut would fall between
    // pairs and prove nothing.
    const CString cut = ShortcutFileName(pairs, L"", folder + 1);
    ASSERT_FALSE(cut.IsEmpty());
    EXPECT_FALSE(IS_HIGH_SURROGATE(cut[cut.GetLength() - 5]));
    // 224 units fit, the 223 letters and the dot. The cut itself leaves that dot last, so trimming
    // has to follow the cut.
    EXPECT_EQ(ShortcutFileName(CString(L'a', 223) + L". b", L"", folder), CString(L'a', 223) + L".lnk");
    // The "_" in front of a device name costs a unit: the cut that follows
    // still keeps pairs whole.
    for (int folderLength = folder; folderLength < folder + 4; ++folderLength) {
        // The room before ".lnk" is 254 - folderLength, and "_CON." takes 5 of it: 219 units are
        // left for pairs at 30 and 218 at 31, so the four lengths try both odd and even rests.
        const CString device = ShortcutFileName(L"CON." + pairs, L"", folderLength);
        ASSERT_FALSE(device.IsEmpty());
        EXPECT_EQ(device.Left(5), L"_CON.");
        EXPECT_FALSE(HasLoneSurrogate(device)) << folderLength;
        EXPECT_TRUE(IsPlainShortcutName(device)) << folderLength;
        EXPECT_LE(folderLength + 1 + device.GetLength(), MAX_PATH - 1) << folderLength;
        // No more than half a pair's room may go unused: the path is 259 units long, or 258 when
        // the rest is odd.
        EXPECT_GE(folderLength + 1 + device.GetLength(), MAX_PATH - 2) << folderLength;
    }
    // No room at all: no name.
    EXPECT_TRUE(ShortcutFileName(L"Dragon", L"S3", MAX_PATH).IsEmpty());
}

TEST(ShortcutNames, IdsAndArguments) {
    struct Case {
        const wchar_t* id;
        bool valid;
    } cases[] = {
        {L"", false},  {L"1 2", false},   {L"1.2", false},    {L"1\"", false},
        {L"12", true}, {L"a-b_C9", true}, {L"\u4e2d", false}, {L"1&x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsShortcutId(c.id), c.valid) << CString(c.id).GetLength();
    // The ids are joined by dots, so one with a dot of its own, such as "1.2", would read as two
    // fields; IsShortcutId refuses it above.
    EXPECT_EQ(ShortcutArguments(L"12", L"34"), L"app ss.12.34");
}
