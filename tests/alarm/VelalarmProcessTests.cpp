// The real Velalarm.exe in a copy of the program folder: one copy per
// session, the exit command, a reminder that fires at the check in its minute, and
// the pop-up's button that starts the client.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "alarm/ClockSound.h"
#include "alarm/ClockStore.h"
#include "alarm/DueCheck.h"
#include "alarm/VelalarmDlg.h"
#include "alarm/resource.h"
#include "tests/alarm/HeldFile.h"
#include "tests/alarm/Reminders.h"
#include "tests/alarm/WineTray.h"
#include "tests/support/Harness.h"
#include "tests/support/StandInControl.h"
#include "tests/support/TestFolder.h"
#include "tests/support/XInput.h"

using namespace harness;

namespace {

// A minute the program's own checks must hit once it runs: it checks every
// 30 seconds from its start, so each whole minute that begins after its
// first check holds one. The minute that begins 30 to 90 seconds from now
// leaves the start a minute or more before it, and 30 seconds of load on the
// check after it, whatever second of the clock the test begins at.
constexpr DWORD kFirstFireTimeoutMs = 180000;
void CheckedMinute(CString& hour, CString& minute) {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    FILETIME file;
    ::SystemTimeToFileTime(&now, &file);
    ULARGE_INTEGER value{{file.dwLowDateTime, file.dwHighDateTime}};
    value.QuadPart += 90ULL * 10000000ULL;
    file = {value.LowPart, value.HighPart};
    SYSTEMTIME check;
    ::FileTimeToSystemTime(&file, &check);
    GetHourMinute(check, hour, minute);
}

// The visible top-level windows of the process other than its main dialog.
std::vector<HWND> PopUps(const Process& process, HWND dialog) {
    std::vector<HWND> tips;
    for (HWND window : TopLevelWindows(process.Id())) {
        if (window != dialog && ::IsWindowVisible(window)) tips.push_back(window);
    }
    return tips;
}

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

// A copy of a higher integrity level holds a mutex this start may not open:
// that copy runs, and a second one would save its own reminders over the
// first one's. The start ends without a window and without touching the
// reminder file or writing anything beside it.
TEST_F(VelalarmProcess, MutexDeniedToThisStartCountsAsRunning) {
    HANDLE mutex = CreateMutexDeniedToEveryone(L"nuskVelalarm");
    ASSERT_NE(mutex, nullptr);

    ::CreateDirectoryW(folder / L"bin", nullptr);
    const std::string reminders = WriteClockBytes({MakeReminder(kRepeatEveryDay, L"07", L"30", L"签到")});
    ASSERT_TRUE(WriteBytes(folder / L"bin\\clock.ini", reminders));
    const auto binNames = [&] {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found = {};
        HANDLE find = ::FindFirstFileW(folder / L"bin\\*", &found);
        if (find == INVALID_HANDLE_VALUE) return names;
        do names.push_back(found.cFileName);
        while (::FindNextFileW(find, &found));
        ::FindClose(find);
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::wstring> before = binNames();

    Process second = Process::Start(exe);
    ASSERT_TRUE(second.IsValid());
    const bool ended = second.WaitForExit();
    EXPECT_TRUE(ended) << "a second alarm clock runs";
    EXPECT_TRUE(TopLevelWindows(second.Id()).empty()) << "it shows a window of its own";
    if (!ended) second.Kill();
    EXPECT_EQ(ReadBytes(folder / L"bin\\clock.ini"), reminders);
    EXPECT_EQ(binNames(), before) << "something was written beside the reminders";
    ::CloseHandle(mutex);
}

TEST_F(VelalarmProcess, EscapeAndEnterDoNotEndIt) {
    Process process = Process::Start(exe);
    HWND dialog = WaitForMainDialog(process);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(dialog) != FALSE; }));
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    // Handled after both in the dialog's queue: the close box hides it.
    ::PostMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(dialog); }));
    DWORD_PTR answer = 0;
    EXPECT_NE(::SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer), 0)
        << "the dialog still takes messages";
    EXPECT_TRUE(process.IsRunning());
    Exit(process, dialog);
}

TEST_F(VelalarmProcess, OnceReminderFiresAtTheFirstCheck) {
    CString hour, minute;
    CheckedMinute(hour, minute);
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
        kFirstFireTimeoutMs);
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

TEST_F(VelalarmProcess, LobbyButtonStartsTheClientOfTheProgramFolderOnce) {
    CString hour, minute;
    CheckedMinute(hour, minute);
    std::vector<stTimeItem> due;
    for (const wchar_t* task : {L"missing", L"folder", L"present"}) {
        stTimeItem item;
        item.strRepeat = kRepeatOnce;
        item.strHour = hour;
        item.strMinute = minute;
        item.strContent = task;
        due.push_back(item);
    }
    ::CreateDirectoryW(folder / L"bin", nullptr);
    ASSERT_TRUE(WriteBytes(folder / L"bin\\clock.ini", WriteClockBytes(due)));
    CString client = folder / L"Velbox.exe";
    ::DeleteFileW(client);
    ASSERT_EQ(::GetFileAttributesW(client), INVALID_FILE_ATTRIBUTES);

    Process process = Process::Start(exe);
    HWND dialog = WaitForMainDialog(process);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return PopUps(process, dialog).size() == 3; }, kFirstFireTimeoutMs))
        << "no pop-ups";
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // Lowest first: each rests in its slot before its button is pressed.
    std::vector<HWND> tips;
    for (int slot = 0; slot < 3; ++slot) {
        HWND tip = WaitForWindow(
            [&](HWND window) {
                RECT rect;
                return std::find(tips.begin(), tips.end(), window) == tips.end() &&
                       ::GetWindowRect(window, &rect) && rect.top == screenHeight - 200 - slot * 170 &&
                       window != dialog && ::IsWindowVisible(window);
            },
            5000);
        ASSERT_NE(tip, nullptr) << "slot " << slot;
        tips.push_back(tip);
    }

    auto pressLobby = [&](HWND tip) {
        ASSERT_TRUE(::IsWindowVisible(dialog));
        ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(tip, 244, 149) + " click 1"));
        EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(tip); })) << "the pop-up closes";
        EXPECT_FALSE(::IsWindowVisible(dialog)) << "the dialog hides";
        // Parked away, so the next click is no double-click.
        ASSERT_TRUE(Xdotool("mousemove 5 5"));
        std::string icon = alarm_test::TrayIconPoint();
        ASSERT_FALSE(icon.empty()) << "the tray icon stays";
        ASSERT_TRUE(Xdotool("mousemove " + icon + " click --repeat 2 --delay 80 1"));
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(dialog) != FALSE; }));
    };
    const std::vector<HWND> othersBefore = TopLevelWindows();
    auto newVisibleWindows = [&] {
        int count = 0;
        for (HWND window : TopLevelWindows()) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner != process.Id() && ::IsWindowVisible(window) &&
                std::find(othersBefore.begin(), othersBefore.end(), window) == othersBefore.end())
                ++count;
        }
        return count;
    };

    // No client in the folder: nothing starts.
    pressLobby(tips[0]);
    // A folder of the client's name is not opened either.
    ASSERT_TRUE(::CreateDirectoryW(client, nullptr));
    pressLobby(tips[1]);
    EXPECT_FALSE(WaitUntil([&] { return newVisibleWindows() > 0; }, 2000)) << "something was opened";
    ASSERT_TRUE(::RemoveDirectoryW(client));

    // The client present: started once, plainly, in the program folder (a
    // relative record path lands in its working folder).
    ASSERT_TRUE(::CopyFileW(StandInExe(), client, FALSE));
    ASSERT_TRUE(WriteBytes(client + L".options", "--record started.txt"));
    pressLobby(tips[2]);
    ASSERT_TRUE(WaitUntil([&] { return ReadStandInRecord(folder / L"started.txt").ready; }));
    StandInRecord record = ReadStandInRecord(folder / L"started.txt");
    ASSERT_EQ(record.starts.size(), 1u);
    EXPECT_EQ(record.starts[0].commandLine, "");
    EXPECT_TRUE(ReadBytes(client + L".starts").empty()) << "started elsewhere than the program folder";

    Exit(process, dialog);
    HANDLE started = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, record.starts[0].processId);
    if (started) {
        ::TerminateProcess(started, 0);
        ::WaitForSingleObject(started, 5000);
        ::CloseHandle(started);
    }
}

}  // namespace

namespace {

// Half a day away from now: nothing in these tests falls due while they run.
CString FarHour() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    CString hour;
    hour.Format(L"%02d", (now.wHour + 12) % 24);
    return hour;
}

std::vector<CString> Tasks(const std::vector<stTimeItem>& items) {
    std::vector<CString> tasks;
    for (const stTimeItem& item : items) tasks.push_back(item.strContent);
    return tasks;
}

// Starts of the program while another program holds clock.ini open, each
// followed by the release and one added reminder, through the main dialog's
// add button and the add dialog as a user adds one.
class VelalarmHeldFile : public VelalarmProcess, public ::testing::WithParamInterface<DWORD> {
protected:
    CString path = folder / L"bin\\clock.ini";
    CString hour = FarHour();

    std::vector<CString> FileTasks() { return Tasks(ReadClockBytes(ReadBytes(path), 1252).items); }

    // The file's size and last write, read without opening it.
    using FileStamp = std::pair<ULONGLONG, ULONGLONG>;
    FileStamp Stamp() const {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return {};
        return {(static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime};
    }

    void StartHeldReleaseAndAdd(const wchar_t* task) {
        HeldFile held(path, GENERIC_READ | GENERIC_WRITE, GetParam());
        ASSERT_TRUE(held.IsHeld());
        Process process = Process::Start(exe);
        HWND dialog = WaitForMainDialog(process);
        ASSERT_NE(dialog, nullptr);
        // Shown once its set-up, with the one reading of the file, is over.
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(dialog) != FALSE; }));
        held.Release();

        ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(dialog, 150, 355) + " click 1"));
        HWND add = WaitForWindow([&](HWND window) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            return owner == process.Id() && window != dialog && ::IsWindowVisible(window) &&
                   ::GetDlgItem(window, IDC_TASK_EDIT) != nullptr;
        });
        ASSERT_NE(add, nullptr) << "no add dialog";
        ASSERT_TRUE(
            ::SendMessageW(::GetDlgItem(add, IDC_TASK_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(task)));
        HWND hourBox = ::GetDlgItem(add, IDC_COMBO_HOUR);
        ASSERT_EQ(::SendMessageW(hourBox, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(hour.GetString())),
                  _wtoi(hour));
        const FileStamp before = Stamp();
        ::PostMessageW(add, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(add); })) << "the add dialog stays";
        // Watched by its attributes, not read, until the save has landed: a
        // reader holding the file, however it shares, makes the move that
        // replaces it fail, and the program then saves again only at its
        // next due check.
        ASSERT_TRUE(WaitUntil([&] { return Stamp() != before; })) << "the change was not saved";
        std::vector<CString> tasks = FileTasks();
        ASSERT_FALSE(tasks.empty());
        EXPECT_EQ(tasks.back(), task);
        // Parked away, so the next start's click is no double-click.
        ASSERT_TRUE(Xdotool("mousemove 5 5"));
        Exit(process, dialog);
    }
};

TEST_P(VelalarmHeldFile, NoReminderOfTheFileIsLostOverTwoHeldStarts) {
    ::CreateDirectoryW(folder / L"bin", nullptr);
    std::vector<stTimeItem> original;
    for (const wchar_t* task : {L"签到", L"领取奖励"}) {
        stTimeItem item;
        item.strRepeat = kRepeatEveryDay;
        item.strHour = hour;
        item.strMinute = L"15";
        item.strContent = task;
        original.push_back(item);
    }
    ASSERT_TRUE(WriteBytes(path, WriteClockBytes(original)));

    StartHeldReleaseAndAdd(L"first");
    StartHeldReleaseAndAdd(L"second");

    EXPECT_EQ(FileTasks(), (std::vector<CString>{L"签到", L"领取奖励", L"first", L"second"}));
    std::vector<stTimeItem> stored = ReadClockBytes(ReadBytes(path), 1252).items;
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0].strRepeat, kRepeatEveryDay);
    EXPECT_EQ(stored[0].strHour, hour);
    EXPECT_EQ(stored[0].strMinute, L"15");
    EXPECT_EQ(stored[3].strHour, hour);
}

// Held for writing with reading shared, as an editor holds a file, and
// held with no sharing at all (then unreadable at the start).
INSTANTIATE_TEST_SUITE_P(Holders, VelalarmHeldFile, ::testing::Values(FILE_SHARE_READ, 0u),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return std::string(info.param ? "SharingReading" : "SharingNothing");
                         });

}  // namespace
