/*
 * Calls the session's decision functions directly with fixed texts, with no portal or window. The
 * request side goes from separator stripping and percent-encoding to the signature and the
 * finished URL. The reply side turns raw reply text into one outcome, first with a table of
 * replies and then with randomly damaged ones. The last tests cover the choice of what opens at
 * start and the MAC and token decisions. The tests can run in any order; the two on replies share
 * only the constant kGood.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "portal/session/PortalSession.h"
#include "shell/common/InputRules.h"
#include "shell/common/Md5.h"

// A separator is dropped and the character after it is kept, even if that is a separator too, so
// a--b becomes a-b and not ab. Each function leaves the other's separator alone, which is why
// every row is run through both.
TEST(Separators, StripDashesAndBackslashes) {
    struct Case {
        const wchar_t* text;
        const wchar_t* dashes;
        const wchar_t* backslashes;
    };
    const Case cases[] = {
        {L"a--b", L"a-b", L"a--b"},
        {L"-ab-c", L"-ab-c", L"-ab-c"},  // a leading separator keeps the rest as it is
        {L"00-1A-2B-3C-4D-5E", L"001A2B3C4D5E", L"00-1A-2B-3C-4D-5E"},
        {L"http:\\/\\/x", L"http:\\/\\/x", L"http://x"},
        {L"a\\\\b", L"a\\\\b", L"a\\b"},
        {L"ab-", L"ab", L"ab-"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripDashes(c.text), CString(c.dashes)) << c.text;
        EXPECT_EQ(StripBackslashes(c.text), CString(c.backslashes)) << c.text;
    }
}

// Letters, digits and - . _ ~ pass through. Anything else becomes the %XX form of its UTF-8 bytes,
// so U+738B gives the three bytes E7 8E 8B.
TEST(RequestValues, WellFormedValuesGoOutUnchangedOthersEncoded) {
    EXPECT_EQ(PercentEncodeValue(L"00-1A-2B-3C-4D-5E"), L"00-1A-2B-3C-4D-5E");
    EXPECT_EQ(PercentEncodeValue(L"ss.abc_1~"), L"ss.abc_1~");
    // An unencoded & or = would split the value into further parameters of the request.
    EXPECT_EQ(PercentEncodeValue(L"a&b=c d"), L"a%26b%3Dc%20d");
    EXPECT_EQ(PercentEncodeValue(L"\u738B"), L"%E7%8E%8B");
    // On Windows this character is two wchar_t units. They must be encoded together into four
    // bytes, not one by one.
    EXPECT_EQ(PercentEncodeValue(L"\U0001F600"), L"%F0%9F%98%80");
    EXPECT_EQ(PercentEncodeValue(L""), L"");
}

// The order of the parameters is part of what is checked, since the whole URL is compared. The MAC
// appears twice: without dashes as username and as stored in mac. The Unix time closes the query
// as a bare number with no name.
TEST(RequestValues, SignedRequestUrlInTheAgreedOrder) {
    ApiRequest request;
    request.portalHost = L"http://127.0.0.1:8080";
    request.storedMac = L"00-1A-2B-3C-4D-5E";
    request.token = L"0123456789abcdef0123456789abcdef";
    request.gameId = L"ss.g1";
    request.serverId = L"s&2";
    request.uid = L"10";
    request.suid = L"20";
    request.key = L"abcdefgh1234";
    // Negative on purpose: the minus sign must appear both in time= and in the text that is
    // signed.
    request.tickCount = -5;
    request.isUpdate = -1;
    request.unixTime = 1700000000;
    request.launchCount = 3;
    // The expected signature is worked out apart from ApiSignature: the MD5 of boxnusk, the MAC
    // without dashes, the key and the tick count, joined with nothing between them.
    CString sign = CMd5A().GetMD5(L"boxnusk001A2B3C4D5Eabcdefgh1234-5");
    EXPECT_EQ(ApiSignature(L"001A2B3C4D5E", L"abcdefgh1234", L"-5"), sign);
    EXPECT_EQ(BuildApiRequestUrl(request),
              L"http://127.0.0.1:8080/?m=boxnusk&c=boxnuskapi&a=index&spid=boxnusk&username=001A2B3C4D5E"
              L"&time=-5&gameid=ss.g1&serverid=s%262&sign=" +
                  sign +
                  L"&uid=10&suid=20&mac=00-1A-2B-3C-4D-5E&access_token=0123456789abcdef0123456789abcdef"
                  L"&is_update=-1&1700000000");
    // A launch count of 0 marks the first run and puts tuiguang into gameid, although gameId still
    // holds ss.g1.
    request.launchCount = 0;
    EXPECT_NE(BuildApiRequestUrl(request).Find(L"&gameid=tuiguang&"), -1);
}

namespace {

// A well-formed reply with its slashes escaped as \/, which must come out as plain slashes. The
// random test also starts from it.
const wchar_t kGood[] =
    L"{\"userid\":\"42\",\"isBind\":1,\"isTgReg\":0,\"username\":\"player\","
    L"\"url\":\"http:\\/\\/game.example\\/start?a=1\",\"is_qiandao\":\"0\"}";

}  // namespace

// A reply that is not exactly one flat JSON object changes nothing. Within a good one the fields
// are judged separately: a refused url leaves an empty start page but keeps the name, and a
// refused name keeps the url.
TEST(ApiReplies, UrlNameAndFlags) {
    const CString megabyte(L'x', 1024 * 1024);
    struct Case {
        const char* what;
        CString reply;
        bool changed;
        const wchar_t* url;
        const wchar_t* name;  // nullptr: refused
        // False only when isBind is 0 and isTgReg is 1 together. If either is missing, the account
        // counts as bound.
        bool bound;
        // True only for is_qiandao "0"; both "1" and a missing field give false.
        bool signedIn;
    };
    const std::vector<Case> cases = {
        {"well formed", kGood, true, L"http://game.example/start?a=1", L"player", true, true},
        {"no userid",
         L"{\"isBind\":1,\"isTgReg\":0,\"username\":\"p\",\"url\":\"http://a/\",\"is_qiandao\":\"0\"}", true,
         L"http://a/", L"p", true, true},
        {"no isBind",
         L"{\"userid\":\"1\",\"isTgReg\":1,\"username\":\"p\",\"url\":\"http://a/\",\"is_qiandao\":\"1\"}",
         true, L"http://a/", L"p", true, false},
        {"unbound", L"{\"userid\":\"1\",\"isBind\":0,\"isTgReg\":1,\"username\":\"p\",\"url\":\"http://a/\"}",
         true, L"http://a/", L"p", false, false},
        {"no isTgReg", L"{\"userid\":\"1\",\"isBind\":0,\"username\":\"p\",\"url\":\"http://a/\"}", true,
         L"http://a/", L"p", true, false},
        {"no username", L"{\"userid\":\"1\",\"isBind\":1,\"isTgReg\":0,\"url\":\"http://a/\"}", true,
         L"http://a/", L"", true, false},
        {"no url", L"{\"userid\":\"1\",\"isBind\":1,\"isTgReg\":0,\"username\":\"p\",\"is_qiandao\":\"0\"}",
         true, L"", L"p", true, true},
        {"no is_qiandao",
         L"{\"userid\":\"1\",\"isBind\":1,\"isTgReg\":0,\"username\":\"p\",\"url\":\"http://a/\"}", true,
         L"http://a/", L"p", true, false},
        {"other order and blanks",
         L" \r\n{ \"is_qiandao\" : \"0\" ,\n\"url\" : \"https://b/x\", \"isTgReg\" :1 , \"isBind\": 0,"
         L"\"username\":\"q\" } \n",
         true, L"https://b/x", L"q", false, true},
        {"a name containing url",
         L"{\"userid\":\"1\",\"isBind\":1,\"isTgReg\":0,\"username\":\"url\\\":\\\"http://"
         L"evil\",\"url\":\"\","
         L"\"is_qiandao\":\"1\"}",
         true, L"", L"url\":\"http://evil", true, false},
        {"a name with an escaped line break",
         L"{\"username\":\"a\\nUName=x\",\"url\":\"http://a/\",\"is_qiandao\":\"1\"}", true, L"http://a/",
         nullptr, true, false},
        {"a Chinese name", L"{\"username\":\"\\u738b\u5c0f\",\"url\":\"http://a/\"}", true, L"http://a/",
         L"\u738b\u5c0f", true, false},
        {"file url", L"{\"url\":\"file:///C:/x.exe\"}", true, L"", L"", true, false},
        {"script url", L"{\"url\":\"javascript:alert(1)\"}", true, L"", L"", true, false},
        {"drive path", L"{\"url\":\"C:\\\\x.exe\"}", true, L"", L"", true, false},
        {"UNC path", L"{\"url\":\"\\\\\\\\server\\\\share\\\\x.exe\"}", true, L"", L"", true, false},
        {"a blank", L"{\"url\":\"http://a b\"}", true, L"", L"", true, false},
        {"a quote", L"{\"url\":\"http://a/\\\"x\"}", true, L"", L"", true, false},
        {"a no-break space", L"{\"url\":\"http://a/\u00a0x\"}", true, L"", L"", true, false},
        {"an apostrophe", L"{\"url\":\"http://a/?q='x'\"}", true, L"http://a/?q='x'", L"", true, false},
        {"no host", L"{\"url\":\"http:///x\"}", true, L"", L"", true, false},
        {"upper-case scheme", L"{\"url\":\"HTTPS://a/\"}", true, L"HTTPS://a/", L"", true, false},
        {"an HTML page", L"<html><body>{\"url\":\"http://a/\"}</body></html>", false, L"", L"", true, false},
        {"truncated JSON", L"{\"userid\":\"1\",\"isBind\":1,\"url\":\"http://a/", false, L"", L"", true,
         false},
        {"invalid UTF-8, decoded", L"{\"username\":\"\uFFFD\uFFFD\",\"url\":\"http://a/\"}", true,
         L"http://a/", L"\uFFFD\uFFFD", true, false},
        {"a nested object", L"{\"url\":{\"x\":1}}", false, L"", L"", true, false},
        {"two objects", L"{\"url\":\"http://a/\"}{}", false, L"", L"", true, false},
        {"empty", L"", false, L"", L"", true, false},
        {"a megabyte of text", megabyte, false, L"", L"", true, false},
    };
    for (const Case& c : cases) {
        ApiReplyOutcome outcome = DecideApiReply(c.reply);
        EXPECT_EQ(outcome.changed, c.changed) << c.what;
        // Checked for unchanged replies too: their start page must be empty.
        EXPECT_EQ(outcome.startUrl, CString(c.url)) << c.what;
        EXPECT_EQ(outcome.userNameAccepted, c.changed && c.name != nullptr) << c.what;
        if (c.changed && c.name) {
            EXPECT_EQ(outcome.userName, CString(c.name)) << c.what;
        }
        // For a reply that changes nothing the flags are not compared, so the values in those rows
        // have no effect.
        if (c.changed) {
            EXPECT_EQ(outcome.accountBound, c.bound) << c.what;
            EXPECT_EQ(outcome.signInDone, c.signedIn) << c.what;
        }
    }
}

TEST(ApiReplies, RandomTextsNeverCrash) {
    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 random(1300613);
    // Mostly pieces of JSON syntax, to damage the structure and not just the values. The last is
    // half a surrogate pair, which is no valid character by itself.
    const std::wstring pieces[] = {L"{",  L"}",      L"\"",  L":",       L",",
                                   L"\\", L"\\u",    L"url", L"http://", L"0",
                                   L"1",  L" ",      L"\n",  L"\\\"",    L"username",
                                   L"[",  L"\u738b", L"\\/", L"nul",     std::wstring(1, wchar_t(0xD800))};
    for (int round = 0; round < 5000; ++round) {
        std::wstring text = kGood;
        int edits = 1 + random() % 6;
        for (int e = 0; e < edits; ++e) {
            // The index stays below the length, or is 0 for an empty text, so erase and insert do
            // not throw. erase cuts a count that runs past the end.
            size_t at = text.empty() ? 0 : random() % text.size();
            if (random() % 2 && !text.empty()) {
                text.erase(at, 1 + random() % 3);
            } else {
                text.insert(at, pieces[random() % (sizeof pieces / sizeof pieces[0])]);
            }
        }
        ApiReplyOutcome outcome = DecideApiReply(text);
        // Whatever the damage, a start page that survives must still be a web address.
        if (!outcome.startUrl.IsEmpty()) {
            EXPECT_TRUE(IsWebUrl(outcome.startUrl));
        }
        // Holds for refused and unchanged replies as well, so the name left in the outcome must
        // itself be acceptable.
        EXPECT_TRUE(IsAcceptableUserName(outcome.userName));
    }
}

TEST(SessionDecisions, WhatOpensAtStart) {
    // The plan: whether the game centre tab is selected, and whether the
    // game window opens. (The start page, the deferred work and the launch
    // count the session handles as it acts; SessionStart's tests follow them
    // through the host, online and offline.)
    struct Case {
        const char* what;
        // In order: launch count, start page, game id, server id. The game window needs both ids,
        // a later run and no start page; with count 5, ss.g and ss.s it opens only while the start
        // page is empty.
        SessionStartInput input;
        bool selectGameCentre;
        bool gameWindow;
    };
    const std::vector<Case> cases = {
        {"first run", {0, L"http:\\/\\/a\\/s", L"", L""}, false, false},
        {"first run without start page", {0, L"", L"", L""}, false, false},
        {"ss. ids and a start page", {5, L"http://a/s", L"ss.g", L"ss.s"}, true, false},
        {"ss. ids without a start page", {5, L"", L"ss.g", L"ss.s"}, true, true},
        {"a game id alone", {5, L"", L"ss.g", L""}, true, false},
        {"a server id alone", {5, L"", L"", L"ss.s"}, true, false},
        {"no ids", {5, L"", L"", L""}, true, false},
    };
    for (const Case& c : cases) {
        SessionStartPlan plan = PlanSessionStart(c.input);
        EXPECT_EQ(plan.selectGameCentre, c.selectGameCentre) << c.what;
        EXPECT_EQ(plan.openGameWindow, c.gameWindow) << c.what;
    }
}

// The recorded MAC comes first, the machine's second. An empty record differs from a real MAC, but
// two empty ones count as unchanged.
TEST(SessionDecisions, RequestOnlyWhileTheRecordedMacIsTheMachines) {
    EXPECT_FALSE(MacChanged(L"00-1A-2B-3C-4D-5E", L"00-1A-2B-3C-4D-5E"));
    EXPECT_TRUE(MacChanged(L"00-1A-2B-3C-4D-5E", L"00-1A-2B-3C-4D-5F"));
    EXPECT_TRUE(MacChanged(L"00-1a-2b-3c-4d-5e", L"00-1A-2B-3C-4D-5E")) << "compared exactly";
    EXPECT_TRUE(MacChanged(L"", L"00-1A-2B-3C-4D-5E")) << "no file";
    EXPECT_FALSE(MacChanged(L"", L""));
    // The flag picks between the two texts: true takes the hash, false the token.
    EXPECT_EQ(ChooseHwToken(true, L"hash", L"token"), L"hash");
    EXPECT_EQ(ChooseHwToken(false, L"hash", L"token"), L"token");
}
