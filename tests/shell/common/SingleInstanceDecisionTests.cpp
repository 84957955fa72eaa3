// Whether a start becomes the running copy, from CreateMutexW's result.

#include <gtest/gtest.h>

#include "shell/common/SingleInstance.h"

TEST(SingleInstanceDecision, FromTheMutexAndItsError) {
    // A made-up value that stands for any handle that is not null; no system call receives it.
    HANDLE someMutex = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x40));
    const struct {
        HANDLE mutex;
        DWORD lastError;
        bool first;
        const char* why;
    } cases[] = {
        {someMutex, ERROR_SUCCESS, true, "made the mutex"},
        {someMutex, ERROR_ALREADY_EXISTS, false, "another copy owns it"},
        {nullptr, ERROR_ACCESS_DENIED, false, "another copy at a higher integrity level owns it"},
        {nullptr, ERROR_ALREADY_EXISTS, false, "exists, handle lost"},
        {nullptr, ERROR_INVALID_HANDLE, true, "the name belongs to another kind of object"},
        {nullptr, ERROR_NOT_ENOUGH_MEMORY, true, "no sign of another copy"},
    };
    // With a handle, only ERROR_ALREADY_EXISTS means another copy. Without one, access denied
    // means that too, while other errors let the program start, so a failed CreateMutexW alone
    // does not block it.
    for (const auto& c : cases) EXPECT_EQ(IsFirstStart(c.mutex, c.lastError), c.first) << c.why;
}
