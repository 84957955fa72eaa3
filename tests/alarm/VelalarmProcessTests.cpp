// The real Velalarm.exe in a copy of the program folder: one copy per
// session, the exit command, and a reminder that fires at the first check.

#include <gtest/gtest.h>

#include <algorithm>

#include "alarm/ClockSound.h"
#include "alarm/ClockStore.h"
#include "alarm/DueCheck.h"
#include "alarm/resource.h"
#include "tests/support/Harness.h"
#include "tests/support/TestFolder.h"

using namespace harness;

namespace {

class VelalarmProcess : public ::testing::Test {
protected:
    ProgramFolder folder;
    CString exe = folder / L"Velalarm.exe";

    HWND WaitForMainDialog(const Process& process) {
        return WaitForWindow(WithProperty(L"Velalarm", process.Id()));
    }
    void Exit(Process& process, HWND dialog) {
        ::PostMessageW(dialog, WM_COMMAND, ID_TRAY_EXIT, 0);
        EXPECT_TRUE(process.WaitForExit()) << "the exit command ends the program";
    }
};

TEST_F(VelalarmProcess, SecondStartBringsTheRunningCopyForwardAndEnds) {
    Process first = Process::Start(exe);
    HWND dialog = WaitForMainDialog(first);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(dialog) != FALSE; })) << "shown at start";

    ::PostMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(dialog); })) << "close hides";
    EXPECT_TRUE(first.IsRunning());

    Process second = Process::Start(exe, L"--any arguments");
    EXPECT_TRUE(second.WaitForExit());
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(dialog) != FALSE; })) << "hidden copy shown";
    EXPECT_TRUE(TopLevelWindows(second.Id()).empty());

    ::ShowWindow(dialog, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(dialog) != FALSE; }));
    Process third = Process::Start(exe);
    EXPECT_TRUE(third.WaitForExit());
    EXPECT_TRUE(WaitUntil([&] { return !::IsIconic(dialog); })) << "minimised copy restored";

    Exit(first, dialog);
}

TEST_F(VelalarmProcess, EscapeAndEnterDoNotEndIt) {
    Process process = Process::Start(exe);
    HWND dialog = WaitForMainDialog(process);
    ASSERT_NE(dialog, nullptr);
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(process.WaitForIdle());
    EXPECT_FALSE(process.WaitForExit(500));
    EXPECT_TRUE(::IsWindowVisible(dialog));
    Exit(process, dialog);
}

TEST_F(VelalarmProcess, OnceReminderFiresAtTheFirstCheck) {
    // The first check comes 30 seconds after the start: aim at its minute,
    // with room on both sides.
    SYSTEMTIME now;
    for (;;) {
        ::GetLocalTime(&now);
        if (now.wSecond <= 20) break;
        ::Sleep(1000);  // waits for a wall-clock minute, not for the program
    }
    CString hour, minute;
    FILETIME file;
    ::SystemTimeToFileTime(&now, &file);
    ULARGE_INTEGER value{{file.dwLowDateTime, file.dwHighDateTime}};
    value.QuadPart += 30ULL * 10000000ULL;
    file = {value.LowPart, value.HighPart};
    SYSTEMTIME check;
    ::FileTimeToSystemTime(&file, &check);
    GetHourMinute(check, hour, minute);
    stTimeItem once;
    once.strRepeat = kRepeatOnce;
    once.strHour = hour;
    once.strMinute = minute;
    once.strContent = L"领取奖励";
    stTimeItem later = once;
    later.strHour = hour == L"05" ? L"06" : L"05";
    later.strContent = L"later";
    ::CreateDirectoryW(folder / L"bin", nullptr);
    ASSERT_TRUE(WriteBytes(folder / L"bin\\clock.ini", WriteClockBytes({once, later})));

    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    CString sound = CString(temp) + L"playmp3_clock.mp3";
    ::DeleteFileW(sound);

    Process process = Process::Start(exe);
    HWND dialog = WaitForMainDialog(process);
    ASSERT_NE(dialog, nullptr);
    HWND tip = WaitForWindow(
        [&](HWND window) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            return window != dialog && owner == process.Id() && ::IsWindowVisible(window);
        },
        45000);
    ASSERT_NE(tip, nullptr) << "no pop-up";
    int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    EXPECT_TRUE(WaitUntil([&] {
        RECT rect;
        ::GetWindowRect(tip, &rect);
        return rect.top == screenHeight - 200 && rect.left == screenWidth - 303;
    })) << "rests in the lowest slot";
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<stTimeItem> left = ReadClockBytes(ReadBytes(folder / L"bin\\clock.ini"), 1252).items;
        return left.size() == 1 && left[0].strContent == L"later" && left[0].strId == L"1";
    })) << "the fired reminder is gone from the file";

    TestFolder scratch(L"snd");
    ASSERT_TRUE(ExtractClockSound(scratch / L"expected.mp3"));
    EXPECT_FALSE(ReadBytes(scratch / L"expected.mp3").empty());
    EXPECT_EQ(ReadBytes(sound), ReadBytes(scratch / L"expected.mp3")) << "the chime of the resource";

    Exit(process, dialog);
    EXPECT_FALSE(::IsWindow(tip)) << "the pop-up closed with the program";
}

}  // namespace
