// The client's start: its window, its log, the log-on start, and what
// happens when the window cannot be created.

#include <gtest/gtest.h>

#include <string>

#include "shell/GameClient.h"
#include "shell/MainWnd.h"
#include "shell/common/FileUtils.h"
#include "vel_version.h"
#include "tests/support/Harness.h"

using namespace harness;

#define WIDEN_(text) L##text
#define WIDEN(text) WIDEN_(text)

namespace {

int CountLines(const std::string& bytes, const std::string& text) {
    int count = 0;
    for (size_t at = 0; (at = bytes.find(text, at)) != std::string::npos; at += text.size()) ++count;
    return count;
}

}  // namespace

TEST(ClientStartup, WindowAndLogBanner) {
    ProgramFolder folder;
    Process client = Process::Start(folder / L"Velbox.exe");
    HWND main = WaitForWindow(WithProperty(L"Plaxa", client.Id()));
    ASSERT_NE(main, nullptr);
    WindowState state = GetWindowState(main);
    EXPECT_EQ(state.text, L"nuskPlaxa");
    EXPECT_TRUE(WaitUntil([&] { return GetWindowState(main).visible; }));

    std::string log = ReadFileBytes(folder / L"bin\\Log.dat");
    EXPECT_EQ(CountLines(log, std::string(50, '*') + "  \r\n"), 1);
    EXPECT_EQ(CountLines(log, "  nusk Log Trace  \r\n"), 1);

    // A second start logs its own banner before it hands over.
    Process second = Process::Start(folder / L"Velbox.exe");
    ASSERT_TRUE(second.WaitForExit(10000));
    log = ReadFileBytes(folder / L"bin\\Log.dat");
    EXPECT_EQ(CountLines(log, "  nusk Log Trace  \r\n"), 2);
}

TEST(ClientStartup, LogOnStartStaysHidden) {
    ProgramFolder folder;
    Process client = Process::Start(folder / L"Velbox.exe", L" Auto ");
    HWND main = WaitForWindow(WithProperty(L"Plaxa", client.Id()));
    ASSERT_NE(main, nullptr);
    // Once its message loop waits for input, the start-up has decided.
    EXPECT_TRUE(client.WaitForIdle());
    EXPECT_TRUE(client.IsRunning());
    EXPECT_FALSE(GetWindowState(main).visible);
    EXPECT_EQ(GetWindowState(main).text, L"nuskPlaxa");
}

namespace {

// A client whose main window cannot be created.
class WindowlessClient : public CGameClient {
protected:
    CMainWnd* CreateMainWindow() override { return nullptr; }
};

}  // namespace

TEST(ClientStartup, NoMainWindowEndsTheStartAndFreesTheMutex) {
    WindowlessClient client;
    client.m_lpCmdLine = L"app ss.1.2";
    EXPECT_FALSE(client.InitInstance());
    client.ExitInstance();
    // A later start must be able to become the running client.
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, L"nuskGorvo");
    EXPECT_NE(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ::CloseHandle(mutex);
}

TEST(ClientStartup, CrashPolicy) {
    EXPECT_EQ(TopLevelExceptionFilter(nullptr), EXCEPTION_EXECUTE_HANDLER);
}

TEST(ProgramFolder, EveryProgramCarriesTheReleaseVersion) {
    ProgramFolder folder;
    CString expected(WIDEN(VEL_VERSION_TEXT));
    for (const wchar_t* program : {L"Velbox.exe", L"Velstage.exe", L"Velpatch.exe", L"Velalarm.exe"}) {
        CString path = folder / program;
        if (CString(program) == L"Velpatch.exe" && !FileExists(path)) continue;  // comes with the updater
        EXPECT_EQ(GetFileVersionString(path, L"FileVersion"), expected) << program;
    }
    EXPECT_TRUE(FileExists(folder / L"bin"));
    EXPECT_TRUE(FileExists(folder / L"skins\\web\\top.png"));
}
