// The advertisement's rules as tables: the window's size from the list's
// "pos" text (held on the screen), its place, the close button's rectangle,
// the list's identity and page check, and where a clicked link goes.

#include <gtest/gtest.h>

#include "shell/ads/AdvLogic.h"
#include "shell/common/ProfileList.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"
#include "tests/support/WebAddressCases.h"

namespace {

constexpr int kScreenW = 1280;
constexpr int kScreenH = 800;

struct SizeCase {
    const wchar_t* text;
    int width;
    int height;
};

}  // namespace

TEST(AdvLogic, SizeTextGivesTheWindowSizeHeldOnTheScreen) {
    const SizeCase cases[] = {
        {L"", 350, 250},
        {L"400,300", 400, 300},
        {L"300", 0, 300},
        {L"abc,5", 0, 5},
        {L"5,abc", 5, 0},
        {L",", 0, 0},
        {L" 200 , 100", 200, 100},
        {L"120px,90px", 120, 90},
        {L"400,300,7", 400, 300},
        // Outside input: never wider than the screen less one pixel, never
        // taller than the screen less the taskbar gap, never negative.
        {L"99999,99999", kScreenW - 1, kScreenH - 38},
        {L"99999999999999999999,5", kScreenW - 1, 5},
        {L"-5,-5", 0, 0},
        {L"1279,762", 1279, 762},
        {L"1280,763", 1279, 762},
    };
    for (const SizeCase& c : cases) {
        const SIZE size = AdWindowSize(c.text, kScreenW, kScreenH);
        EXPECT_EQ(size.cx, c.width) << "\"" << Narrow(c.text) << "\"";
        EXPECT_EQ(size.cy, c.height) << "\"" << Narrow(c.text) << "\"";
    }
}

TEST(AdvLogic, WindowStandsInTheBottomRightCornerOnTheScreen) {
    POINT at = AdWindowPosition(SIZE{350, 250}, kScreenW, kScreenH);
    EXPECT_EQ(at.x, kScreenW - 350 - 1);
    EXPECT_EQ(at.y, kScreenH - 250 - 38);
    // The largest size the limit lets through still starts on the screen.
    const SIZE largest = AdWindowSize(L"99999,99999", kScreenW, kScreenH);
    at = AdWindowPosition(largest, kScreenW, kScreenH);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
}

TEST(AdvLogic, CloseRectangleIsOneFrameInTheTopRightCorner) {
    struct Case {
        int windowWidth, imageWidth, imageHeight;
        RECT expected;
    };
    const Case cases[] = {
        // A 40 x 20 picture of two frames: a 20 x 20 button.
        {400, 40, 20, {400 - 23, 1, 400 - 3, 21}},
        {350, 40, 20, {350 - 23, 1, 350 - 3, 21}},
        // Odd widths lose the half pixel.
        {300, 41, 17, {300 - 20 - 3, 1, 300 - 3, 18}},
        // A picture that failed to load counts as 0 x 0: an empty button.
        {350, 0, 0, {347, 1, 347, 1}},
    };
    for (const Case& c : cases) {
        const RECT r = AdCloseRect(c.windowWidth, c.imageWidth, c.imageHeight);
        EXPECT_EQ(r.left, c.expected.left) << c.imageWidth;
        EXPECT_EQ(r.top, c.expected.top) << c.imageWidth;
        EXPECT_EQ(r.right, c.expected.right) << c.imageWidth;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.imageWidth;
    }
}

TEST(AdvLogic, LinkGoesToAGameTheBrowserOrNowhere) {
    struct Case {
        const wchar_t* url;
        AdLinkAction action;
        const wchar_t* gameId;
        const wchar_t* serverId;
    };
    const Case cases[] = {
        {L"http://ads.example.test/go/123,45", AdLinkAction::kOpenGame, L"123", L"45"},
        {L"https://ads.example.test/a/b/7,1,2", AdLinkAction::kOpenGame, L"7", L"1,2"},
        {L"http://ads.example.test/go/123,", AdLinkAction::kOpenGame, L"123", L""},
        {L"http://ads.example.test/go/,45", AdLinkAction::kShellOpen, L"", L""},
        {L"http://ads.example.test/go/12345", AdLinkAction::kShellOpen, L"", L""},
        {L"http://h/", AdLinkAction::kShellOpen, L"", L""},
        {L"HTTPS://h/x?a=1", AdLinkAction::kShellOpen, L"", L""},
        // Only the web reaches the shell: files, shares, drives, other schemes never.
        {L"file:///C:/x.exe", AdLinkAction::kDrop, L"", L""},
        {L"\\\\host\\s\\a.exe", AdLinkAction::kDrop, L"", L""},
        {L"C:\\a.exe", AdLinkAction::kDrop, L"", L""},
        {L"mailto:a@b", AdLinkAction::kDrop, L"", L""},
        {L"javascript:alert(1)", AdLinkAction::kDrop, L"", L""},
        {L"http:///x", AdLinkAction::kDrop, L"", L""},
        {L"http://:80/x", AdLinkAction::kDrop, L"", L""},
        // A double quote, a blank or a backtick would reach the browser's command line.
        {L"https://ads.example.test/landing\"", AdLinkAction::kDrop, L"", L""},
        {L"https://ads.example.test/a\" --x", AdLinkAction::kDrop, L"", L""},
        {L"https://ads.example.test/a\u3000b", AdLinkAction::kDrop, L"", L""},
        {L"https://ads.example.test/`x`", AdLinkAction::kDrop, L"", L""},
        {L"", AdLinkAction::kDrop, L"", L""},
    };
    for (const Case& c : cases) {
        const AdLinkRoute route = RouteAdLink(c.url);
        EXPECT_EQ(route.action, c.action) << Narrow(c.url);
        EXPECT_EQ(route.gameId, c.gameId) << Narrow(c.url);
        EXPECT_EQ(route.serverId, c.serverId) << Narrow(c.url);
    }
}

// The web-address rule's lists, as an advertisement's link and page: only a
// real host and port reach the shell or are shown.
TEST(AdvLogic, OnlyRealHostsAndPortsReachTheShell) {
    for (const WebAddressCase& c : kGoodWebAddresses) {
        EXPECT_EQ(RouteAdLink(c.url).action, AdLinkAction::kShellOpen) << c.what;
        EXPECT_TRUE(IsShowableAdPage(c.url)) << c.what;
    }
    for (const WebAddressCase& c : kRefusedWebAddresses) {
        EXPECT_EQ(RouteAdLink(c.url).action, AdLinkAction::kDrop) << c.what;
        EXPECT_FALSE(IsShowableAdPage(c.url)) << c.what;
    }
}

TEST(AdvLogic, IdentityIsTheTextAfterTheFirstEquals) {
    EXPECT_EQ(AdIdentity(L"http://ads/p.aspx?id=7&g=2"), L"7&g=2");
    EXPECT_EQ(AdIdentity(L"http://ads/p.aspx"), L"http://ads/p.aspx");
    EXPECT_EQ(AdIdentity(L"http://ads/p.aspx?id="), L"");
    EXPECT_EQ(AdIdentity(L"=x=y"), L"x=y");
}

TEST(AdvLogic, OnlyWebPagesAreShown) {
    EXPECT_TRUE(IsShowableAdPage(L"http://ads.example.test/p.html"));
    EXPECT_TRUE(IsShowableAdPage(L"https://ads.example.test/p.html"));
    EXPECT_FALSE(IsShowableAdPage(L"javascript:alert(1)"));
    EXPECT_FALSE(IsShowableAdPage(L"file:///C:/p.html"));
    EXPECT_FALSE(IsShowableAdPage(L"\\\\host\\p.html"));
    EXPECT_FALSE(IsShowableAdPage(L"ads.example.test/p.html"));
    EXPECT_FALSE(IsShowableAdPage(L""));
}

TEST(AdvLogic, ListIsReadFromSectionUrl) {
    TestFolder folder(L"adlist");
    const CString file = folder / L"list.ini";
    ASSERT_TRUE(WriteBytes(file, "[url]\r\nurl=http://a/p?id=1\r\nimg=http://a/c.png\r\npos=400,300\r\n"));
    AdList list = ReadAdList(file);
    EXPECT_EQ(list.url, L"http://a/p?id=1");
    EXPECT_EQ(list.img, L"http://a/c.png");
    EXPECT_EQ(list.pos, L"400,300");
    // Values are taken whole or not at all, as every list from a host.
    const std::string longest = "http://a/p?id=" + std::string(kListValueMaxLength - 14, 'x');
    const struct {
        const char* what;
        std::string value;
        std::string read;
    } cases[] = {
        {"a 300-character address", "http://a/p?id=" + std::string(286, 'x'),
         "http://a/p?id=" + std::string(286, 'x')},
        {"the longest value", longest, longest},
        {"one character more", longest + "y", ""},
        {"blanks around it", "  http://a/p?id=2  ", "http://a/p?id=2"},
        {"quotes around it", "\"http://a/p?id=3\"", "http://a/p?id=3"},
        {"blanks after the equals sign", "http://a/p?id=  4", "http://a/p?id=  4"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteBytes(file, "[url]\r\nurl=" + c.value + "\r\nimg=" + c.value + "\r\npos=1,2\r\n"));
        list = ReadAdList(file);
        EXPECT_EQ(Narrow(list.url.GetString()), c.read) << c.what;
        EXPECT_EQ(Narrow(list.img.GetString()), c.read) << c.what;
        EXPECT_EQ(list.pos, L"1,2") << c.what;
    }
    // No file, no path: nothing.
    EXPECT_TRUE(ReadAdList(folder / L"none.ini").url.IsEmpty());
    EXPECT_TRUE(ReadAdList(CString()).url.IsEmpty());
}
