// A second client start hands its game over to the running client and ends.

#include <gtest/gtest.h>

#include <string>

#include "shell/common/CopyData.h"
#include "tests/support/Harness.h"
#include "tests/support/StandInControl.h"

using namespace harness;

// The running client is played by the stand-in, which records what it receives.
const wchar_t kRunningClient[] = L"--mutex nuskGorvo --property Plaxa --show";

TEST(SingleInstance, SecondStartForwardsTheGameAsCommand1003) {
    StandIn running(kRunningClient);
    ASSERT_TRUE(running.IsUp());
    ProgramFolder folder;
    struct Case {
        const wchar_t* arguments;
        const char* text;  // what arrives as command 1003; null: nothing arrives
    } cases[] = {
        {L"app ss.123.45", "123.45"},
        {L"ss.123.45", nullptr},  // the marker must stand after the first character
        {L"app yy.7.8", "7.8"},
        {L"app ss.123.45 extra", "123.45 extra"},
        {L"app zz.", nullptr},
        {L"Auto", nullptr},
        {L"", nullptr},
    };
    std::vector<StandInCopyData> expected;
    for (const auto& c : cases) {
        Process second = Process::Start(folder / L"Velbox.exe", c.arguments);
        ASSERT_TRUE(second.IsValid());
        EXPECT_TRUE(second.WaitForExit(10000)) << "second start did not end: " << Narrow(c.arguments);
        // It never shows a window of its own.
        EXPECT_TRUE(TopLevelWindows(second.Id()).empty());
        if (c.text) {
            // The text with its terminator, two bytes a character.
            DWORD bytes = static_cast<DWORD>((strlen(c.text) + 1) * 2);
            expected.push_back({nullptr, CD_OPEN_GAME, bytes, c.text});
        }
        EXPECT_EQ(running.Record().received, expected) << "after arguments #" << (&c - cases);
    }
}

TEST(SingleInstance, SecondStartBringsTheRunningClientForward) {
    ProgramFolder folder;
    Process first = Process::Start(folder / L"Velbox.exe");
    HWND main = WaitForWindow(WithProperty(L"Plaxa", first.Id()));
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return GetWindowState(main).visible; }));
    EXPECT_EQ(GetWindowState(main).text, L"nuskPlaxa");

    // Minimised: restored first.
    ::ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return GetWindowState(main).minimised; }));
    Process second = Process::Start(folder / L"Velbox.exe");
    EXPECT_TRUE(second.WaitForExit(10000));
    EXPECT_TRUE(WaitUntil([&] { return !GetWindowState(main).minimised && GetWindowState(main).visible; }));

    // Hidden in the tray: shown again, with a game request as well.
    ::ShowWindow(main, SW_HIDE);
    ASSERT_TRUE(WaitUntil([&] { return !GetWindowState(main).visible; }));
    Process third = Process::Start(folder / L"Velbox.exe", L"app ss.9.1");
    EXPECT_TRUE(third.WaitForExit(10000));
    EXPECT_TRUE(WaitUntil([&] { return GetWindowState(main).visible; }));

    EXPECT_TRUE(first.IsRunning());
    // Only one client window exists.
    int clients = 0;
    for (HWND hwnd : TopLevelWindows()) clients += ::GetPropW(hwnd, L"Plaxa") != nullptr;
    EXPECT_EQ(clients, 1);
}

TEST(SingleInstance, StartWithoutARunningWindowStillEnds) {
    // The mutex exists but no window carries the property yet.
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, L"nuskGorvo");
    ASSERT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ProgramFolder folder;
    Process second = Process::Start(folder / L"Velbox.exe", L"app ss.1.2");
    EXPECT_TRUE(second.WaitForExit(10000));
    ::CloseHandle(mutex);
}

// A running client of a higher integrity level holds a mutex this start may
// not open: that is a running client too, not a reason to start a second.
TEST(SingleInstance, MutexDeniedToThisStartCountsAsRunning) {
    HANDLE mutex = CreateMutexDeniedToEveryone(L"nuskGorvo");
    ASSERT_NE(mutex, nullptr);

    ProgramFolder folder;
    Process second = Process::Start(folder / L"Velbox.exe");
    EXPECT_TRUE(second.WaitForExit(10000));
    EXPECT_TRUE(TopLevelWindows(second.Id()).empty());
    ::CloseHandle(mutex);
}

// A running client that stopped taking messages must not hang every later
// start: the hand-over gives up, the start says so in its log and ends.
TEST(SingleInstance, SecondStartAgainstAHungClientEndsAndLogsTheFailedHandOver) {
    StandIn hung(L"--mutex nuskGorvo --property Plaxa --hang");
    ASSERT_TRUE(hung.IsUp());
    // It is hung: a message to its window is not answered.
    DWORD_PTR answer = 0;
    ASSERT_EQ(::SendMessageTimeoutW(hung.Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 300, &answer), 0);

    ProgramFolder folder;
    ::DeleteFileW(folder / L"bin\\Log.dat");
    Process second = Process::Start(folder / L"Velbox.exe", L"app ss.1.2");
    ASSERT_TRUE(second.IsValid());
    // The hand-over gives up after its time-out; a plain send would wait for ever.
    ASSERT_TRUE(second.WaitForExit(kCopyDataTimeoutMs + 60000))
        << "the second start hangs with the running client";
    EXPECT_TRUE(TopLevelWindows(second.Id()).empty());

    // One hand-over, given up once: not a send tried again and again.
    const std::string log = ReadFileBytes(folder / L"bin\\Log.dat");
    const std::string failed = "the running client did not take the game over";
    const size_t at = log.find(failed);
    EXPECT_NE(at, std::string::npos) << log;
    if (at != std::string::npos) {
        EXPECT_EQ(log.find(failed, at + 1), std::string::npos) << log;
    }
    // Nothing reached the hung client.
    EXPECT_TRUE(hung.Record().received.empty());
}
