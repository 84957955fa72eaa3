// Where pop-ups stand and how their task is cut.

#include <gtest/gtest.h>

#include "alarm/TipPlacement.h"
#include "tests/support/Utf8.h"

namespace {

// Checks three pure functions with fixed inputs, so no window is needed: the lowest free slot for
// a new pop-up, its path on a given screen, and the shortened task text.
TEST(TipPlacement, Slots) {
    EXPECT_EQ(ChooseTipSlot({}), 0);
    EXPECT_EQ(ChooseTipSlot({0}), 1);
    EXPECT_EQ(ChooseTipSlot({0, 1}), 2);
    EXPECT_EQ(ChooseTipSlot({1}), 0) << "a freed lower slot is reused";
    EXPECT_EQ(ChooseTipSlot({0, 2}), 1) << "never on one still open";
    EXPECT_EQ(ChooseTipSlot({2, 0, 1}), 3);
}

TEST(TipPlacement, Tracks) {
    struct Case {
        int width, height, slot, x, first, rest;
    };
    // Each slot up lowers every top by 170: on 800 pixels, slot 1 starts at 760 - 170 = 590.
    const Case cases[] = {
        {1280, 800, 0, 977, 760, 600},
        {1280, 800, 1, 977, 590, 430},
        {1280, 800, 2, 977, 420, 260},
        {1024, 768, 0, 721, 728, 568},
    };
    for (const Case& c : cases) {
        TipTrack track = GetTipTrack(c.width, c.height, c.slot);
        EXPECT_EQ(track.x, c.x);
        EXPECT_EQ(track.firstTop, c.first);
        EXPECT_EQ(track.restTop, c.rest) << "17 steps of 10 pixels";
        EXPECT_EQ(track.targetTop, c.first - 170);
    }
}

TEST(TipPlacement, TaskCuts) {
    struct Case {
        const wchar_t* task;
        const wchar_t* shown;
    };
    // Six UTF-16 units fit. The first emoji would straddle the cut, so it goes whole; the second
    // ends exactly at unit six and stays.
    const Case cases[] = {
        {L"", L""},
        {L"六个字的任务", L"六个字的任务"},
        {L"七个字的任务啊", L"七个字的任务..."},
        {L"abcde\U0001F600x", L"abcde..."},
        {L"abcd\U0001F600x", L"abcd\U0001F600..."},
    };
    for (const Case& c : cases) EXPECT_EQ(Narrow(CutTipTask(c.task).str()), Narrow(c.shown));
}

}  // namespace
