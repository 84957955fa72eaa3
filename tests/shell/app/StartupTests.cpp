// The client's start: its window, its log, the log-on start, and what
// happens when the window cannot be created.

#include <gtest/gtest.h>

#include <string>

#include "shell/app/GameClient.h"
#include "shell/mainwnd/MainWnd.h"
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

namespace {

// Points the system's crash debugger at a command that only leaves a marker
// file, and puts the old setting back afterwards: a crash that reached the
// debugger is then seen, with or without a dialog.
class CrashDebuggerMarker {
public:
    CrashDebuggerMarker() {
        m_marker = m_folder / L"debugger_started";
        wchar_t old[1024] = {};
        DWORD bytes = sizeof(old) - sizeof(wchar_t);
        m_hadDebugger = ::RegGetValueW(HKEY_LOCAL_MACHINE, kAeDebug, L"Debugger", RRF_RT_REG_SZ, nullptr, old,
                                       &bytes) == ERROR_SUCCESS;
        m_oldDebugger = old;
        wchar_t system[MAX_PATH] = {};
        ::GetSystemDirectoryW(system, MAX_PATH);
        CString command = L"\"" + CString(system) + L"\\cmd.exe\" /c echo started> \"" + m_marker + L"\"";
        Set(command);
    }
    ~CrashDebuggerMarker() {
        if (m_hadDebugger) {
            Set(m_oldDebugger);
        } else {
            ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kAeDebug, L"Debugger");
        }
    }
    bool DebuggerStarted() const { return ::GetFileAttributesW(m_marker) != INVALID_FILE_ATTRIBUTES; }

private:
    static constexpr const wchar_t* kAeDebug = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
    static void Set(const CString& command) {
        ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kAeDebug, L"Debugger", REG_SZ, command.GetString(),
                          (command.GetLength() + 1) * sizeof(wchar_t));
    }

    TestFolder m_folder{L"crash"};
    CString m_marker;
    CString m_oldDebugger;
    bool m_hadDebugger = false;
};

}  // namespace

// The start-up installs the filter for the whole process.
TEST(ClientStartup, CrashPolicyIsInstalledByTheStart) {
    WindowlessClient client;
    client.m_lpCmdLine = L"";
    LPTOP_LEVEL_EXCEPTION_FILTER before = ::SetUnhandledExceptionFilter(nullptr);
    client.InitInstance();
    client.ExitInstance();
    LPTOP_LEVEL_EXCEPTION_FILTER installed = ::SetUnhandledExceptionFilter(before);
    EXPECT_EQ(installed, &TopLevelExceptionFilter);
}

// The real client faulting on one of its threads ends at once with the
// fault's code; the crash debugger (the report dialog) is never started.
TEST(ClientStartup, AFaultingClientEndsWithoutTheCrashDebugger) {
    CrashDebuggerMarker debugger;
    ProgramFolder folder;
    Process client = Process::Start(folder / L"Velbox.exe");
    ASSERT_NE(WaitForWindow(WithProperty(L"Plaxa", client.Id())), nullptr);
    ASSERT_TRUE(client.WaitForIdle());
    // A thread that starts at an address where nothing is mapped faults on
    // its first instruction.
    HANDLE thread = ::CreateRemoteThread(client.Handle(), nullptr, 0,
                                         reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<ULONG_PTR>(0x10)),
                                         nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ::CloseHandle(thread);
    ASSERT_TRUE(client.WaitForExit(10000));
    EXPECT_EQ(client.ExitCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_FALSE(debugger.DebuggerStarted());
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
