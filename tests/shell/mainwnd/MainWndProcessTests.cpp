// The client program with its real main window: missing skin files, hiding
// to the tray and exiting, and the settings it leaves behind.

#include <gtest/gtest.h>

#include "shell/host/resource.h"
#include "tests/support/Harness.h"
#include "tests/support/XInput.h"

using namespace harness;

namespace {

// Gives "<missing>" when the key is absent, so a test can tell a setting that was never written
// from one stored as "0" or as empty text. A value longer than 259 characters comes back cut to
// fit the buffer.
CString ReadSetting(const ProgramFolder& folder, const wchar_t* key) {
    wchar_t buffer[260] = {};
    ::GetPrivateProfileStringW(L"main", key, L"<missing>", buffer, 260, folder.ConfigIni());
    return buffer;
}

// The tests call this before Process::Start, so the client finds the value already in its ini file
// when it starts.
void WriteSetting(const ProgramFolder& folder, const wchar_t* key, const wchar_t* value) {
    ::WritePrivateProfileStringW(L"main", key, value, folder.ConfigIni());
}

// Removes every skin picture from the program folder.
void RemoveSkins(const ProgramFolder& folder) {
    CString dir = folder / L"skins\\web";
    WIN32_FIND_DATAW found = {};
    HANDLE search = ::FindFirstFileW(dir + L"\\*", &found);
    // With no folder to search there is nothing to delete and no search handle to close.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // Skips subfolders along with the "." and ".." entries, so only files directly in the
        // folder are deleted.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ::DeleteFileW(dir + L"\\" + found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

std::string ScreenPoint(HWND hwnd, int x, int y) {
    return ScreenPointText(hwnd, x, y);
}

}  // namespace

TEST(MainWindowProgram, OpensAndWorksWithoutItsSkinFiles) {
    // Both rounds must end with num at "1": a later run keeps the 1 it started with, while a first
    // run has to turn its 0 into 1.
    for (const wchar_t* num : {L"1", L"0"}) {
        SCOPED_TRACE(num[0] == L'0' ? "first run (guide)" : "later run");
        // A new folder for each round keeps the settings stored by one client out of the next.
        ProgramFolder folder;
        RemoveSkins(folder);
        WriteSetting(folder, L"num", num);
        Process client = Process::Start(folder / L"Velbox.exe");
        HWND main = WaitForWindow(WithProperty(L"Plaxa", client.Id()));
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return GetWindowState(main).visible; }));
        WindowState state = GetWindowState(main);
        EXPECT_EQ(state.rect.right - state.rect.left, 1030);
        EXPECT_EQ(state.rect.bottom - state.rect.top, 720);
        EXPECT_EQ(state.text, L"nuskPlaxa");

        // Painted without pictures: the white content area is there.
        EXPECT_TRUE(WaitUntil([&] { return ScreenShot(state.rect).Pixel(500, 400) == 0xFFFFFF; }));
        // The mouse over where the buttons would be, clicks on the title
        // band and on the toolbar: nothing breaks.
        for (POINT p : {POINT{1010, 14}, POINT{950, 14}, POINT{130, 70}, POINT{1000, 706}, POINT{600, 300}}) {
            EXPECT_TRUE(Xdotool("mousemove " + ScreenPoint(main, p.x, p.y) + " click 1"));
        }
        Xdotool("mousemove 2 798");
        // Asks only that the process and its window outlive the clicks, not that the window is
        // still visible.
        EXPECT_TRUE(client.IsRunning());
        EXPECT_TRUE(::IsWindow(main));

        ::PostMessageW(main, WM_COMMAND, ID_TRAY_EXIT, 0);
        // The exit command is posted, not sent, so the test has to wait here before the exit code
        // and the stored settings mean anything.
        ASSERT_TRUE(client.WaitForExit());
        EXPECT_EQ(client.ExitCode(), 0u);
        EXPECT_EQ(ReadSetting(folder, L"CloseType"), L"0");
        EXPECT_EQ(ReadSetting(folder, L"AutoStart"), L"0");
        EXPECT_EQ(ReadSetting(folder, L"num"), L"1");
    }
}

TEST(MainWindowProgram, CloseHidesToTheTrayAndExitEnds) {
    ProgramFolder folder;
    WriteSetting(folder, L"num", L"3");
    Process client = Process::Start(folder / L"Velbox.exe");
    HWND main = WaitForWindow(WithProperty(L"Plaxa", client.Id()));
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return GetWindowState(main).visible; }));

    ::PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !GetWindowState(main).visible; }));
    // Lets the client finish handling the close first, so that an exit set off by it would show in
    // the next check.
    EXPECT_TRUE(client.WaitForIdle());
    EXPECT_TRUE(client.IsRunning());
    // Hiding stores no CloseType; the "0" read further down appears only once the client has
    // exited.
    EXPECT_EQ(ReadSetting(folder, L"CloseType"), L"<missing>");

    ::PostMessageW(main, WM_COMMAND, ID_TRAY_EXIT, 0);
    ASSERT_TRUE(client.WaitForExit());
    EXPECT_EQ(client.ExitCode(), 0u);
    EXPECT_EQ(ReadSetting(folder, L"CloseType"), L"0");
    EXPECT_EQ(ReadSetting(folder, L"AutoStart"), L"0");
    // The launch counter is left as it was.
    EXPECT_EQ(ReadSetting(folder, L"num"), L"3");
}

TEST(MainWindowProgram, OtherCloseTypeEndsOnClose) {
    ProgramFolder folder;
    WriteSetting(folder, L"num", L"1");
    WriteSetting(folder, L"CloseType", L"2");
    Process client = Process::Start(folder / L"Velbox.exe");
    HWND main = WaitForWindow(WithProperty(L"Plaxa", client.Id()));
    ASSERT_NE(main, nullptr);
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    // No tray exit is posted in this test, so WM_CLOSE alone has to end the process.
    ASSERT_TRUE(client.WaitForExit());
    // The chosen 2 must survive the exit and not be replaced by the "0" stored when no CloseType
    // was set.
    EXPECT_EQ(ReadSetting(folder, L"CloseType"), L"2");
}
