// The tests' own tools for "nothing happened": message counts, round trips
// through a window's queue, and a timer's ticks against a reference timer.

#include <gtest/gtest.h>

#include "tests/support/Harness.h"

using namespace harness;

namespace {

HWND MakeWindow() {
    return ::CreateWindowExW(0, L"STATIC", L"harness", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
}

}  // namespace

TEST(HarnessTools, TicksDuringTellsATimerAtTheReferencePeriodFromALongOne) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    ::SetTimer(window, 1, 100, nullptr);
    ::SetTimer(window, 2, 600000, nullptr);
    EXPECT_GE(TicksDuring(window, 1, 100, 5), 3) << "a timer at the reference's period";
    EXPECT_EQ(TicksDuring(window, 2, 100, 5), 0) << "a ten-minute timer";
    EXPECT_TRUE(WaitForTicks(window, 1, 2));
    ::DestroyWindow(window);
}

TEST(HarnessTools, ARoundTripHandlesWhatWasPostedBeforeIt) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    MessageCounter posted(window, WM_APP);
    MessageCounter other(window, WM_APP, 7);
    for (int i = 0; i < 3; ++i) ::PostMessageW(window, WM_APP, i, 0);
    ASSERT_TRUE(RoundTrip(window));
    EXPECT_EQ(posted.Count(), 3);
    EXPECT_EQ(other.Count(), 0) << "only its wParam";
    ::DestroyWindow(window);
}
