// The stand-in program plays both sides of the client-player protocol: what
// it holds, what it sends and what it records must be what the options say,
// or every test built on it proves nothing.

#include <gtest/gtest.h>

#include "shell/common/CopyData.h"
#include "tests/support/Harness.h"
#include "tests/support/StandInControl.h"

using namespace harness;

TEST(StandIn, PlaysTheClientAndThePlayerOverCopyData) {
    StandIn client(L"--mutex nuskGorvo --property Plaxa --show");
    ASSERT_TRUE(client.IsUp());
    EXPECT_TRUE(::GetPropW(client.Window(), L"Plaxa"));
    EXPECT_TRUE(GetWindowState(client.Window()).visible);

    // The player makes its window under the client's and reports it by property.
    StandIn player(L"--child-of " + HandleText(client.Window()) +
                   L" --to-property Plaxa --send \"1000:{child},http://127.0.0.1/g?a=1\" --send 1004:1");
    ASSERT_TRUE(player.IsUp());
    ASSERT_NE(player.Child(), nullptr);
    EXPECT_EQ(::GetParent(player.Child()), client.Window());
    std::string created = Narrow(HandleText(player.Child())) + ",http://127.0.0.1/g?a=1";
    ASSERT_TRUE(WaitUntil([&] { return player.Record().sent.size() == 2; }));
    for (const StandInSend& sent : player.Record().sent) EXPECT_TRUE(sent.delivered) << sent.command;
    std::vector<StandInCopyData> expected = {
        {nullptr, CD_PLAYER_CREATED, static_cast<DWORD>((Widen(created).size() + 1) * 2), created},
        {nullptr, CD_TOGGLE_MAIN, 4, "1"},
    };
    EXPECT_EQ(client.Record().received, expected);

    // The client's commands reach the player's child window and are recorded there.
    EXPECT_TRUE(SendCopyData(player.Child(), CD_PLAYER_REFRESH, L"1"));
    StandInRecord record = player.Record();
    ASSERT_EQ(record.received.size(), 1u);
    EXPECT_EQ(record.received[0].window, player.Child());
    EXPECT_EQ(record.received[0].command, CD_PLAYER_REFRESH);

    // A second holder of the mutex gives up at once.
    StandIn second(L"--mutex nuskGorvo --property Plaxa");
    EXPECT_FALSE(second.IsUp());
    EXPECT_TRUE(second.Record().mutexTaken);
    EXPECT_TRUE(second.GetProcess().WaitForExit(10000));
    EXPECT_EQ(second.GetProcess().ExitCode(), 2u);
}

TEST(StandIn, HungStandInCannotHoldTheSender) {
    StandIn hung(L"--hang --property nuskVelalarm");
    ASSERT_TRUE(hung.IsUp());
    LARGE_INTEGER start, now, frequency;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    EXPECT_FALSE(SendCopyData(hung.Window(), CD_PLAYER_MUTE, L"1", nullptr, 1000));
    ::QueryPerformanceCounter(&now);
    EXPECT_LT((now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart, 4000);
    EXPECT_TRUE(hung.Record().received.empty());
}

TEST(StandIn, CopiedUnderAProgramNameItTakesItsOptionsFromBesideItself) {
    TestFolder folder(L"standin");
    CString alarm = folder / L"Velalarm.exe";
    ASSERT_TRUE(::CopyFileW(StandInExe(), alarm, FALSE));
    ASSERT_TRUE(WriteBytes(alarm + L".options", "--mutex nuskVelalarm --property Velalarm"));
    Process started = Process::Start(alarm, L"/auto", SW_SHOWMINNOACTIVE);
    HWND window = WaitForWindow(WithProperty(L"Velalarm", started.Id()));
    ASSERT_NE(window, nullptr);
    StandInRecord record = ReadStandInRecord(alarm + L".starts");
    ASSERT_EQ(record.starts.size(), 1u);
    EXPECT_EQ(record.starts[0].processId, started.Id());
    EXPECT_EQ(record.starts[0].commandLine, "/auto");
    EXPECT_TRUE(record.starts[0].usesShowWindow);
    EXPECT_EQ(record.starts[0].showWindow, SW_SHOWMINNOACTIVE);
    HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, L"nuskVelalarm");
    EXPECT_NE(mutex, nullptr) << "the mutex is held";
    if (mutex) ::CloseHandle(mutex);
    started.Kill();
}
