// The worker that bounds a request as a whole: whose result is whose when
// the work ends in time, past the deadline, or within the late allowance of
// a body under way, and when it overruns even that. Held by events, never
// by sleeps.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>

#include "framework/Handles.h"
#include "shell/net/BoundedRequest.h"

namespace {

struct Gate {
    Gate() : event(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    void Open() const { ::SetEvent(event.Get()); }
    bool WaitOpen(DWORD ms = 120000) const { return ::WaitForSingleObject(event.Get(), ms) == WAIT_OBJECT_0; }
    UniqueHandle event;
};

TEST(RunBefore, WorkThatEndsInTimeHandsItsResultToTheCaller) {
    auto result = std::make_shared<int>(0);
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    EXPECT_TRUE(RunBefore(
        ::GetTickCount64() + 120000, 0, [result](std::atomic<bool>&) { *result = 7; },
        [dropped] { *dropped = true; }));
    EXPECT_EQ(*result, 7);
    EXPECT_FALSE(*dropped);
}

// Past the deadline the caller goes on at once; the worker, let go later,
// ends by itself and drops what it made.
TEST(RunBefore, WorkPastTheDeadlineIsLeftToEndAndDropItsResult) {
    auto release = std::make_shared<Gate>();
    auto dropped = std::make_shared<Gate>();
    auto made = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(RunBefore(
        ::GetTickCount64() + 50, 120000,
        [release, made](std::atomic<bool>&) {
            release->WaitOpen();
            *made = true;
        },
        [dropped, made] {
            if (*made) dropped->Open();
        }));
    release->Open();
    EXPECT_TRUE(dropped->WaitOpen());
}

// Work that said it is late (a body's reader under way) is waited for past
// the deadline, within its allowance: what it leaves is the caller's.
TEST(RunBefore, LateWorkThatEndsWithinItsAllowanceIsWaitedFor) {
    auto result = std::make_shared<int>(0);
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    // Time for the worker to start and say so before the deadline, on a busy machine.
    const ULONGLONG deadline = ::GetTickCount64() + 5000;
    EXPECT_TRUE(RunBefore(
        deadline, 120000,
        [result, deadline](std::atomic<bool>& late) {
            late = true;
            // Ends only once the deadline has passed.
            while (::GetTickCount64() <= deadline + 50) ::Sleep(5);
            *result = 9;
        },
        [dropped] { *dropped = true; }));
    EXPECT_EQ(*result, 9);
    EXPECT_FALSE(*dropped);
}

// Late work that overruns its allowance too (a reader held inside a chunk
// line that never ends) is given up on as in every other phase: the caller
// goes on, and the worker, let go later, drops what it made.
TEST(RunBefore, LateWorkPastItsAllowanceIsLeftToEndAndDropItsResult) {
    auto release = std::make_shared<Gate>();
    auto dropped = std::make_shared<Gate>();
    auto made = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(RunBefore(
        ::GetTickCount64() + 50, 50,
        [release, made](std::atomic<bool>& late) {
            late = true;
            release->WaitOpen();
            *made = true;
        },
        [dropped, made] {
            if (*made) dropped->Open();
        }));
    release->Open();
    EXPECT_TRUE(dropped->WaitOpen());
}

TEST(RunBefore, NoDeadlineRunsOnTheCallingThread) {
    DWORD thread = 0;
    EXPECT_TRUE(RunBefore(0, 0, [&thread](std::atomic<bool>&) { thread = ::GetCurrentThreadId(); }));
    EXPECT_EQ(thread, ::GetCurrentThreadId());
}

}  // namespace
