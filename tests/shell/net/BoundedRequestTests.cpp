// The worker that bounds a request as a whole: whose result is whose when
// the work ends in time, past the deadline, or keeps the deadline itself.
// Held by events, never by sleeps.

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
        ::GetTickCount64() + 120000, [result](std::atomic<bool>&) { *result = 7; },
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
        ::GetTickCount64() + 50,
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

// Work that said it keeps the deadline itself is waited for past it: what
// it leaves is whole or gone when the call returns.
TEST(RunBefore, WorkThatKeepsTheDeadlineItselfIsWaitedFor) {
    auto result = std::make_shared<int>(0);
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    // Time for the worker to start and say so before the deadline, on a busy machine.
    const ULONGLONG deadline = ::GetTickCount64() + 5000;
    EXPECT_TRUE(RunBefore(
        deadline,
        [result, deadline](std::atomic<bool>& endsByItself) {
            endsByItself = true;
            // Ends only once the deadline has passed.
            while (::GetTickCount64() <= deadline + 50) ::Sleep(5);
            *result = 9;
        },
        [dropped] { *dropped = true; }));
    EXPECT_EQ(*result, 9);
    EXPECT_FALSE(*dropped);
}

TEST(RunBefore, NoDeadlineRunsOnTheCallingThread) {
    DWORD thread = 0;
    EXPECT_TRUE(RunBefore(0, [&thread](std::atomic<bool>&) { thread = ::GetCurrentThreadId(); }));
    EXPECT_EQ(thread, ::GetCurrentThreadId());
}

}  // namespace
