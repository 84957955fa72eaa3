#pragma once
// Screen reads that wait for what they expect. Under Wine a window's drawing
// reaches the X server some time after the window has painted it, the later
// the busier the machine, and in parts: a screen read right after a change
// (a paint, a shown window, a click) may still show the old picture, or half
// of the new one. A test that reads the screen after a change therefore reads
// it again, pumping this thread's messages in between (harness::WaitUntil),
// until the pixels it checks show the new state or its deadline passes, and
// only then compares.
//
// Only for what a change shows. That something did NOT change is shown by
// events (RoundTrip, WaitForTicks, MessageCounter) before one read: a wait
// for the old picture would pass at once and prove nothing.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/Harness.h"

namespace harness {

// How long a screen read waits for the drawing it expects.
constexpr DWORD kScreenWaitMs = 15000;

// Runs `checks`, the test's own EXPECT_… lines over screen reads made inside
// it, until none of them fails or the deadline passes. The failures of the
// tries before are dropped; at the deadline the checks run once more and
// report as they did before there was a wait, with their own messages.
// True when they passed.
inline bool ExpectOnScreen(const std::function<void()>& checks, DWORD timeoutMs = kScreenWaitMs) {
    const auto quietlyPasses = [&] {
        ::testing::TestPartResultArray failures;
        {
            const ::testing::ScopedFakeTestPartResultReporter quiet(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            checks();
        }
        return failures.size() == 0;
    };
    if (WaitUntil(quietlyPasses, timeoutMs)) return true;
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int before = result->total_part_count();
    checks();
    return result->total_part_count() == before;
}

// Reads the screen's `area` until `shows` holds for what it read or the
// deadline passes; returns the last read, for checks and records made
// outside a GoogleTest expectation (a modal loop's step, for one).
inline ScreenShot WaitForScreen(const RECT& area, const std::function<bool(const ScreenShot&)>& shows,
                                DWORD timeoutMs = kScreenWaitMs) {
    ScreenShot shot(area);
    WaitUntil(
        [&] {
            shot = ScreenShot(area);
            return shows(shot);
        },
        timeoutMs);
    return shot;
}

}  // namespace harness
